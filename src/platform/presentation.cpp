// presentation.cpp -- the shape, enlargement and place of the shown screen.
#include "platform/presentation.h"

#include <algorithm>
#include <cstdint>

#include "platform/font.h"
#include "platform/platform.h"

namespace {

// The picture as the 4:3 monitor showed it: 320 x 240 in square pixels.
constexpr int BASE_WIDTH = 320;
constexpr int MONITOR_HEIGHT = 240;

}  // namespace

// Comparing cross products picks the side that limits the picture without dividing: a 1920 x 1080
// output with the 4:3 shape gives 5760 >= 4320, so the full height stays, the width becomes 1440
// and the picture starts at x = 240.
PictureRect letterboxRect(int width, int height, Aspect aspect)
{
    const int across = aspect == Aspect::Monitor ? 4 : 8;
    const int down = aspect == Aspect::Monitor ? 3 : 5;
    PictureRect picture{0, 0, width, height};
    // Products in 64 bits: outputs are far below the limit, but cheaply so.
    if (static_cast<std::int64_t>(width) * down >= static_cast<std::int64_t>(height) * across)
        picture.w = static_cast<int>((static_cast<std::int64_t>(height) * across + down / 2) / down);
    else
        picture.h = static_cast<int>((static_cast<std::int64_t>(width) * down + across / 2) / across);
    picture.w = std::min(picture.w, width);
    picture.h = std::min(picture.h, height);
    // Halving rounds down, so an odd spare pixel falls to the right or the bottom.
    picture.x = (width - picture.w) / 2;
    picture.y = (height - picture.h) / 2;
    return picture;
}

// Each axis rounds up to a whole multiple of the screen by itself, so the target may differ in
// shape from the picture: 1440 x 1080 gives 5 x 6, or 1600 x 1200.
PixelSize sharpTargetSize(PictureRect picture, int maxWidth, int maxHeight)
{
    int across = std::max(1, (picture.w + SCREEN_WIDTH - 1) / SCREEN_WIDTH);
    int down = std::max(1, (picture.h + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT);
    // The outer max keeps one whole screen even when the limit is smaller than that.
    across = std::max(1, std::min(across, maxWidth / SCREEN_WIDTH));
    down = std::max(1, std::min(down, maxHeight / SCREEN_HEIGHT));
    return {across * SCREEN_WIDTH, down * SCREEN_HEIGHT};
}

PixelSize firstWindowSize(PictureRect usable, WindowBorders borders, Aspect aspect)
{
    const int baseHeight = aspect == Aspect::Monitor ? MONITOR_HEIGHT : SCREEN_HEIGHT;
    if (usable.w <= 0 || usable.h <= 0)
        return {BASE_WIDTH * 3, baseHeight * 3};
    // The largest scale that fits with its borders wins; scale 1 is returned even if it does not
    // fit.
    int scale = 5;
    while (scale > 1 && (BASE_WIDTH * scale + borders.left + borders.right > usable.w ||
                         baseHeight * scale + borders.top + borders.bottom > usable.h))
        --scale;
    return {BASE_WIDTH * scale, baseHeight * scale};
}

// Empty text gives no lines, and whatever is left after BANNER_LINES lines is dropped.
std::vector<std::string> bannerLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty() && static_cast<int>(lines.size()) < BANNER_LINES) {
        std::size_t length = text.size();
        std::size_t next = length;
        if (length > static_cast<std::size_t>(BANNER_COLUMNS)) {
            // Break at the last space that keeps the line short enough.
            const std::size_t space = text.rfind(' ', BANNER_COLUMNS);
            // The search includes the position just past a full line, so a word ending there stays
            // whole. A space at 0 would make an empty line, so the text is cut at full width
            // instead.
            length = space == std::string_view::npos || space == 0 ? BANNER_COLUMNS : space;
            next = text[length] == ' ' ? length + 1 : length;
        }
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(next);
    }
    return lines;
}

std::string frameRateText(int framesInLastSecond)
{
    return std::to_string(framesInLastSecond) + " fps";
}

PictureRect readoutRect(PictureRect picture, int characters)
{
    // In screen pixels, then scaled: 2 pixels in from the edge, 2 around.
    const int width = readoutWidth(characters);
    const int left = SCREEN_WIDTH - 2 - width;
    const auto scale = [](int v, int size, int of) {
        return static_cast<int>(static_cast<std::int64_t>(v) * size / of);
    };
    // Both edges are scaled and then subtracted, so the right edge stays at 318/320 of the picture
    // whatever the text's length.
    const int x0 = scale(left, picture.w, SCREEN_WIDTH);
    const int y0 = scale(2, picture.h, SCREEN_HEIGHT);
    return {picture.x + x0, picture.y + y0, scale(left + width, picture.w, SCREEN_WIDTH) - x0,
            scale(2 + READOUT_HEIGHT, picture.h, SCREEN_HEIGHT) - y0};
}

int framesInLastSecond(std::span<const std::int64_t> times, std::int64_t now)
{
    return static_cast<int>(std::count_if(times.begin(), times.end(), [&](std::int64_t t) {
        // A zero entry counts as no frame, and one exactly a second old is already out.
        return t != 0 && t <= now && now - t < 1'000'000'000;
    }));
}

PictureRect bannerRect(PictureRect picture, int lines)
{
    const int height = lines * 8 + 8;  // half a cell of margin above and below
    // Two lines take 24 screen rows, which is 129 pixels of a 1080-pixel picture.
    const int scaled = static_cast<int>(static_cast<std::int64_t>(picture.h) * height / SCREEN_HEIGHT);
    return {picture.x, picture.y + picture.h - scaled, picture.w, scaled};
}

// Nothing is clipped: the caller must leave room for 8 rows of 8 pixels per character. Clear glyph
// bits leave the background as it was.
void paintText(void* pixels, int pitch, int left, int top, std::string_view words, std::uint32_t colour)
{
    for (int y = 0; y < 8; ++y) {
        // The pitch is in bytes, so the row is found before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + (top + y) * pitch);
        for (std::size_t c = 0; c < words.size(); ++c) {
            const std::uint8_t bits =
                glyphFor(static_cast<std::uint8_t>(words[c]))[static_cast<std::size_t>(y)];
            for (int x = 0; x < 8; ++x) {
                if ((bits >> (7 - x) & 1) != 0)
                    row[left + static_cast<int>(c) * 8 + x] = colour;
            }
        }
    }
}
