// presentation.h -- how the windowed backends (desktop and browser) show the
// 320 x 200 screen: its shape, its enlargement and its place in the output,
// the first window size, the banner of a failed file operation and the
// flight's frame-rate readout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the 320 x 200 picture is shaped: as the 4:3 monitor showed it (each
// pixel 5 wide by 6 tall) or with square pixels (8:5).
enum class Aspect { Monitor, Square };

// How it is enlarged: nearest to an integer multiple, then linear to the
// output (crisp, even rows), or plain nearest.
enum class Filter { Sharp, Nearest };

// A rectangle of output pixels, origin top left.
struct PictureRect {
    int x, y, w, h;
};

// A size in output pixels.
struct PixelSize {
    int x, y;
};

// The picture's rectangle in an output of width x height pixels: the largest
// one of the aspect that fits, centred, the rest black.
PictureRect letterboxRect(int width, int height, Aspect aspect);

// The size of the integer-multiple image that sharp scaling draws before the
// linear step into `picture`: each axis the smallest multiple of the screen
// at least as large as the picture, kept within the output's texture limits.
PixelSize sharpTargetSize(PictureRect picture, int maxWidth, int maxHeight);

// The frame the window manager puts around a window, in pixels.
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's first size: the largest of 5x, 4x, 3x, 2x and 1x of the
// aspect's base (320 x 240 or 320 x 200) that fits the usable desktop with
// the window's borders; 1x when none does, 3x when the desktop is unknown.
PixelSize firstWindowSize(PictureRect usable, WindowBorders borders, Aspect aspect);

// The banner of a failed file operation: the text broken into lines of at
// most BANNER_COLUMNS characters at spaces (a longer word is cut), at most
// BANNER_LINES of them.
inline constexpr int BANNER_COLUMNS = 38;
inline constexpr int BANNER_LINES = 4;
std::vector<std::string> bannerLines(std::string_view text);

// Where the banner of `lines` lines lies over `picture`: across its whole
// width at the bottom, each line one text cell high plus a margin of half a
// cell above and below, scaled as the picture is.
PictureRect bannerRect(PictureRect picture, int lines);

// The flight's frame-rate readout, "N fps", and where its text of
// `characters` characters lies over `picture`: at the top right, a
// quarter cell in from the edges, with a quarter cell around the text (a
// text cell and a half high),
// scaled as the picture is.
std::string frameRateText(int framesInLastSecond);
PictureRect readoutRect(PictureRect picture, int characters);
// The readout in screen pixels: its size for `characters` characters, its
// text 2 pixels in, white on black (the same words as ARGB and as RGBA bytes).
inline constexpr int READOUT_HEIGHT = 12;
inline constexpr int READOUT_INSET = 2;
constexpr int readoutWidth(int characters)
{
    return characters * 8 + 2 * READOUT_INSET;
}
inline constexpr std::uint32_t READOUT_BACKGROUND = 0xFF000000u;
inline constexpr std::uint32_t READOUT_TEXT = 0xFFFFFFFFu;

// The frames of `times` (nanoseconds, any order, 0 for none) presented in
// the second up to `now`.
int framesInLastSecond(std::span<const std::int64_t> times, std::int64_t now);
// The flight presents at most 120 frames a second: room for two seconds.
inline constexpr std::size_t PRESENT_TIMES = 240;

// Text into 32-bit pixels (`pitch` bytes a row) in the text cells' font,
// `colour` on what is there, the line's top at `top`.
void paintText(void* pixels, int pitch, int left, int top, std::string_view words, std::uint32_t colour);
