// panel_screen.cpp -- reading the control panel back from screen bytes.
#include "panel_screen.h"

#include <gtest/gtest.h>

#include "headless_run.h"
#include "platform/font.h"
#include "platform/platform.h"

namespace {

// Whether the cell at pixel (left, top) shows `glyph`.
bool cellShows(std::span<const std::uint8_t> screen, int left, int top, const Glyph& glyph)
{
    // Each glyph byte is one row with its highest bit leftmost: 0x80 lights only x = 0. Unlit
    // pixels must be colour 0, so text on another background does not match.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool lit = (glyph[y] >> (7 - x) & 1) != 0;
            if (screen[(top + y) * SCREEN_WIDTH + left + x] != (lit ? TEXT_COLOUR : 0))
                return false;
        }
    return true;
}

}  // namespace

std::string readCells(std::span<const std::uint8_t> screen, int column, int row, int count)
{
    std::string text;
    for (int c = column; c < column + count; ++c) {
        char read = '?';
        // Codes are tried upwards and the first match ends the search. 175 is MARK; 127 to 174 are
        // passed over. Cells count from 1, so column 3, row 2 starts at pixel (16, 8). The range
        // must lie on the screen.
        for (int code = 32; code <= 175 && read == '?'; ++code)
            if ((code <= 126 || code == 175) &&
                cellShows(screen, 8 * (c - 1), 8 * (row - 1), glyphFor(static_cast<std::uint8_t>(code))))
                read = static_cast<char>(code);
        text += read;
    }
    return text;
}

std::uint8_t pixelAt(std::span<const std::uint8_t> screen, int x, int y)
{
    return screen[y * SCREEN_WIDTH + x];
}

std::vector<std::uint8_t> screenAfter(const std::string& keys, const std::string& clock)
{
    const auto directory = freshDirectory();
    const auto run = runHeadless(directory, keys, {"--clock", clock, "--dump-screen", "screen.bin"});
    EXPECT_EQ(run.status, 3) << "the program did not wait for more keys: " << run.err;
    auto bytes = readBytes(directory / "screen.bin");
    EXPECT_EQ(bytes.size(), std::size_t{SCREEN_BYTES + PALETTE_BYTES});
    // The size check above does not stop the test, so a short dump is padded with zeros to keep
    // callers' indexing in range.
    bytes.resize(SCREEN_BYTES + PALETTE_BYTES);
    return bytes;
}
