// film_gif.cpp -- the flight as an animated GIF: giflib writes the render
// palette once, a loop block, and per frame its delay and the rectangle of
// pixels that changed from the frame before.
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "film.h"

namespace {

std::string gifError(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// The rectangle where two frames differ; false when they are the same.
struct Region {
    int left = 0, top = 0, width = 0, height = 0;
};

bool changedRegion(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, Region& region)
{
    int left = SCREEN_WIDTH, right = -1, top = SCREEN_HEIGHT, bottom = -1;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const std::uint8_t* a = before.data() + y * SCREEN_WIDTH;
        const std::uint8_t* b = after.data() + y * SCREEN_WIDTH;
        if (std::memcmp(a, b, SCREEN_WIDTH) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        int x0 = 0;
        while (a[x0] == b[x0])
            ++x0;
        int x1 = SCREEN_WIDTH - 1;
        while (a[x1] == b[x1])
            --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (bottom < 0)
        return false;
    region = {left, top, right - left + 1, bottom - top + 1};
    return true;
}

// "NETSCAPE2.0" with a loop count of 0: play again and again.
bool putLoopBlock(GifFileType* gif)
{
    static const char APPLICATION[] = "NETSCAPE2.0";
    const unsigned char loop[3] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, APPLICATION) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// GIF delays are whole hundredths of a second: each frame ends at its own
// time rounded, so 30 frames a second alternate 3, 3 and 4 and keep the
// rate. Under 2 hundredths many viewers slow the film down.
int delayOf(long frame, int fps)
{
    const auto at = [fps](long n) { return static_cast<int>((200LL * n + fps) / (2LL * fps)); };
    return std::max(2, at(frame + 1) - at(frame));
}

}  // namespace

bool openGif(GifFilm& film, const FilmSettings& settings, std::string& error)
{
    film.fps = settings.fps;
    // giflib closes what it is given; the program's descriptor stays for the commit.
    const int descriptor = dup(settings.descriptor);
    int code = 0;
    film.gif = descriptor >= 0 ? EGifOpenFileHandle(descriptor, &code) : nullptr;
    if (film.gif == nullptr) {
        if (descriptor >= 0)
            close(descriptor);
        error = descriptor >= 0 ? gifError(code) : std::strerror(errno);
        return false;
    }
    const std::vector<std::uint8_t>& palette = settings.palette;
    ColorMapObject* colours = GifMakeMapObject(256, nullptr);
    if (colours == nullptr) {
        error = "out of memory";
        return false;
    }
    for (int i = 0; i < 256; ++i)
        colours->Colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    EGifSetGifVersion(film.gif, true);
    const bool ok = EGifPutScreenDesc(film.gif, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, colours) == GIF_OK &&
                    putLoopBlock(film.gif);
    GifFreeMapObject(colours);
    if (!ok)
        error = gifError(film.gif->Error);
    return ok;
}

bool addGifFrame(GifFilm& film, std::span<const std::uint8_t, SCREEN_BYTES> pixels, std::string& error)
{
    Region region{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (!film.previous.empty() && !changedRegion(film.previous, pixels, region))
        region = {0, 0, 1, 1};  // nothing changed: one pixel as it was
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
    control.UserInputFlag = false;
    control.DelayTime = delayOf(film.frames, film.fps);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(film.gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
              EGifPutImageDesc(film.gif, region.left, region.top, region.width, region.height, false,
                               nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(region.width));
    for (int y = region.top; ok && y < region.top + region.height; ++y) {
        const auto row = pixels.begin() + y * SCREEN_WIDTH + region.left;
        std::copy(row, row + region.width, line.begin());
        ok = EGifPutLine(film.gif, line.data(), region.width) == GIF_OK;
    }
    if (!ok) {
        error = gifError(film.gif->Error);
        return false;
    }
    film.previous.assign(pixels.begin(), pixels.end());
    ++film.frames;
    return true;
}

bool finishGif(GifFilm& film, std::string& error)
{
    int code = 0;
    const int status = EGifCloseFile(film.gif, &code);
    film.gif = nullptr;
    if (status != GIF_OK) {
        error = gifError(code);
        return false;
    }
    return true;
}

void abandonGif(GifFilm& film)
{
    if (film.gif != nullptr) {
        int code = 0;
        EGifCloseFile(film.gif, &code);
        film.gif = nullptr;
    }
}
