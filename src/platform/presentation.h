// presentation.h -- how the windowed backends (desktop and browser) show the
// 320 x 200 screen: its shape, its enlargement and its place in the output.
#pragma once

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

// The window's first size: the largest of 3x, 4x and 5x of the aspect's base
// (320 x 240 or 320 x 200) that fits the usable desktop; 3x when none does.
PixelSize firstWindowSize(PictureRect usable, Aspect aspect);
