// text.cpp -- text in 8 x 8 cells drawn over graphics, and line input.
#include <cstdio>

#include "platform/font.h"
#include "platform/platform.h"

namespace {

// The text cursor, 1-based.
int cursorColumn = 1;
int cursorRow = 1;

}  // namespace

void gotoCell(int column, int row)
{
    cursorColumn = column;
    cursorRow = row;
}

void writeChar(std::uint8_t code)
{
    if (cursorColumn >= 1 && cursorColumn <= TEXT_COLUMNS && cursorRow >= 1 && cursorRow <= TEXT_ROWS) {
        const Glyph& glyph = glyphFor(code);
        const int left = 8 * (cursorColumn - 1);
        const int top = 8 * (cursorRow - 1);
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* pixel = &screenMemory[(top + y) * SCREEN_WIDTH + left];
            for (int x = 0; x < 8; ++x)
                pixel[x] = (glyph[y] >> (7 - x) & 1) != 0 ? TEXT_COLOUR : 0;
        }
    }
    if (++cursorColumn > TEXT_COLUMNS) {
        cursorColumn = 1;
        ++cursorRow;
    }
}

void writeText(std::string_view text)
{
    for (const char c : text)
        writeChar(static_cast<std::uint8_t>(c));
}

void writeInteger(std::int32_t value, int width)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%*ld", width, static_cast<long>(value));
    writeText(digits);
}

void writeReal(double value, int width, int decimals)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%*.*f", width, decimals, value);
    writeText(digits);
}

std::string readLine(int maxLength)
{
    (void)maxLength;  // the caller cuts the line; the room is the row's cells
    const int startColumn = cursorColumn;
    const int startRow = cursorRow;
    const int room = TEXT_COLUMNS - startColumn + 1;
    std::string line;
    auto redraw = [&](std::size_t oldLength) {
        gotoCell(startColumn, startRow);
        writeText(line);
        for (std::size_t i = line.size(); i < oldLength; ++i)
            writeChar(' ');
        gotoCell(startColumn + static_cast<int>(line.size()), startRow);
    };
    while (!quitRequested()) {
        const std::uint8_t key = readKey();
        if (quitRequested())
            break;
        if (key == KEY_EXTENDED) {
            readKey();  // the scan code; no extended key edits the line
        } else if (key == KEY_ENTER) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (!line.empty()) {
                line.pop_back();
                redraw(line.size() + 1);
            }
        } else if (key == KEY_ESC) {
            const std::size_t oldLength = line.size();
            line.clear();
            redraw(oldLength);
        } else if (key >= 32 && key <= 126 && static_cast<int>(line.size()) < room) {
            line.push_back(static_cast<char>(key));
            redraw(line.size());
        }
    }
    return line;
}
