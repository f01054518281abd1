// sdl_video.cpp -- the desktop display: a resizable window showing screen
// memory through the loaded palette, letterboxed at 4:3 or 8:5.
//
// The chain of buffers: screenMemory (colour indices, written by the
// program) is copied at present time into shownScreen, widened through the
// palette into screenTexture (320 x 200 ARGB, nearest), which for sharp
// scaling is drawn into scaledTexture (an integer multiple of the screen,
// linear) and that into the picture rectangle of the window. The palette is
// applied only when presenting, so loadPalette costs a copy.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// The smallest window the user may make.
constexpr int MINIMUM_WIDTH = 320;
constexpr int MINIMUM_HEIGHT = 240;
// At most about 60 presents a second.
constexpr std::int64_t FRAME_NANOSECONDS = 16'666'667;
// From a long operation, presenting may take at most 1 / (1 + 19) of the
// time: after a present that took t, the next waits at least 19 t. (Its
// cost is more than its own time: it also pushes the render's data out of
// the caches.)
constexpr std::int64_t PRESENT_COST_FACTOR = 19;
// No texture side beyond this, whatever the renderer claims.
constexpr int TEXTURE_LIMIT = 16384;

// The window, its renderer and textures, and what it last showed.
struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screenTexture = nullptr;
    SDL_Texture* scaledTexture = nullptr;
    PixelSize scaledSize{0, 0};
    bool targets = false;  // the renderer can draw into a texture
    int maxTextureWidth = TEXTURE_LIMIT;
    int maxTextureHeight = TEXTURE_LIMIT;
    DisplayOptions options;
    bool shown = false;       // setGraphicsMode has shown the window
    bool minimised = false;
    bool fullscreen = false;
    bool redraw = true;       // exposed, resized or restyled since the last present
    std::int64_t lastPresent = 0;
    std::int64_t lastCheck = 0;
    std::int64_t presentCost = 0;
    std::array<std::uint8_t, SCREEN_BYTES> shownScreen{};
    std::array<std::uint8_t, PALETTE_BYTES> shownPalette{};
    std::array<std::uint32_t, 256> colours{};  // shownPalette widened to ARGB
};
Video video;

void widenPalette()
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* rgb = &video.shownPalette[static_cast<std::size_t>(i) * 3];
        video.colours[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t{widenComponent(rgb[0])} << 16 | std::uint32_t{widenComponent(rgb[1])} << 8 |
            widenComponent(rgb[2]);
    }
}

// The program's name and version, then the note if there is one.
std::string windowTitle(std::string_view note)
{
    std::string title = std::string("Quarvel v") + QUARVEL_VERSION;
    if (!note.empty())
        title.append(" - ").append(note);
    return title;
}

bool sameText(const char* a, const char* b) { return SDL_strcasecmp(a, b) == 0; }

bool makeScreenTexture()
{
    video.screenTexture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (video.screenTexture == nullptr)
        return false;
    SDL_SetTextureScaleMode(video.screenTexture, SDL_ScaleModeNearest);
    return true;
}

void dropScaledTexture()
{
    if (video.scaledTexture != nullptr)
        SDL_DestroyTexture(video.scaledTexture);
    video.scaledTexture = nullptr;
    video.scaledSize = {0, 0};
}

// The integer-multiple image for `picture`, made anew when its size changes.
bool prepareScaledTexture(PictureRect picture)
{
    const PixelSize size = sharpTargetSize(picture, video.maxTextureWidth, video.maxTextureHeight);
    if (video.scaledTexture != nullptr && size.x == video.scaledSize.x && size.y == video.scaledSize.y)
        return true;
    dropScaledTexture();
    video.scaledTexture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, size.x, size.y);
    if (video.scaledTexture == nullptr)
        return false;
    SDL_SetTextureScaleMode(video.scaledTexture, SDL_ScaleModeLinear);
    video.scaledSize = size;
    return true;
}

void uploadScreen()
{
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(video.screenTexture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        const std::uint8_t* source = &video.shownScreen[static_cast<std::size_t>(y) * SCREEN_WIDTH];
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            row[x] = video.colours[source[x]];
    }
    SDL_UnlockTexture(video.screenTexture);
}

void present()
{
    if (std::memcmp(video.shownPalette.data(), currentPalette.data(), PALETTE_BYTES) != 0) {
        video.shownPalette = currentPalette;
        widenPalette();
    }
    video.shownScreen = screenMemory;
    uploadScreen();

    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(video.renderer, &width, &height) != 0)
        return;
    const PictureRect shape = letterboxRect(width, height, video.options.aspect);
    const SDL_Rect picture{shape.x, shape.y, shape.w, shape.h};
    SDL_Texture* shown = video.screenTexture;
    if (video.options.filter == Filter::Sharp && video.targets && prepareScaledTexture(shape) &&
        SDL_SetRenderTarget(video.renderer, video.scaledTexture) == 0) {
        SDL_RenderCopy(video.renderer, video.screenTexture, nullptr, nullptr);
        SDL_SetRenderTarget(video.renderer, nullptr);
        shown = video.scaledTexture;
    }
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(video.renderer);
    SDL_RenderCopy(video.renderer, shown, nullptr, &picture);
    SDL_RenderPresent(video.renderer);
    video.redraw = false;
}

// Start SDL's video on a real display. Left to itself SDL falls back to
// drivers that draw nowhere, which would hide that there is no display; the
// user may still ask for one through SDL_VIDEODRIVER (tests do). Wayland is
// tried only where a compositor is named, as its library otherwise prints
// its own complaint.
bool startVideoDriver(std::string& reason)
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        reason = SDL_GetError();
        return false;
    }
    const char* compositor = std::getenv("WAYLAND_DISPLAY");
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || sameText(driver, "offscreen") || sameText(driver, "dummy") ||
            sameText(driver, "evdev") ||
            (sameText(driver, "wayland") && (compositor == nullptr || *compositor == '\0')))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        reason += (reason.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (reason.empty())
        reason = "SDL has no video driver for a display";
    return false;
}

// Open SDL's video, the hidden window and its renderer; on failure say
// SDL's reason on standard error and leave nothing behind.
bool openVideo()
{
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    std::string reason;
    if (!startVideoDriver(reason)) {
        consoleError("quarvel: no display: " + reason);
        return false;
    }
    const char* rejected = nullptr;
    video.options = readDisplayOptions(std::getenv("QUARVEL_ASPECT"), std::getenv("QUARVEL_FILTER"),
                                       std::getenv("QUARVEL_FULLSCREEN"), &rejected);
    if (rejected != nullptr)
        consoleError(std::string("quarvel: ignoring the value of ") + rejected);

    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {0, 0, 0, 0};
    const PixelSize size = firstWindowSize({usable.x, usable.y, usable.w, usable.h}, video.options.aspect);
    video.window = SDL_CreateWindow(windowTitle("").c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                    size.y, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (video.window != nullptr) {
        SDL_SetWindowMinimumSize(video.window, MINIMUM_WIDTH, MINIMUM_HEIGHT);
        setWindowIcon(video.window);
        video.renderer = SDL_CreateRenderer(video.window, -1, 0);
        if (video.renderer == nullptr)
            video.renderer = SDL_CreateRenderer(video.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (video.renderer == nullptr || !makeScreenTexture()) {
        consoleError(std::string("quarvel: no window: ") + SDL_GetError());
        videoShutdown();
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(video.renderer, &info) == 0) {
        video.targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        if (info.max_texture_width > 0)
            video.maxTextureWidth = std::min(info.max_texture_width, TEXTURE_LIMIT);
        if (info.max_texture_height > 0)
            video.maxTextureHeight = std::min(info.max_texture_height, TEXTURE_LIMIT);
    }
    SDL_EnableScreenSaver();
    SDL_StartTextInput();
    // Make the first comparison see a change whatever the palette holds.
    video.shownPalette = currentPalette;
    video.shownPalette[0] ^= 0x40;
    video.redraw = true;
    return true;
}

}  // namespace

// ------------------------------------------------------------- pure rules

DisplayOptions readDisplayOptions(const char* aspect, const char* filter, const char* fullscreen,
                                  const char** rejected)
{
    DisplayOptions options;
    *rejected = nullptr;
    if (aspect != nullptr && *aspect != '\0') {
        if (sameText(aspect, "4:3"))
            options.aspect = Aspect::Monitor;
        else if (sameText(aspect, "8:5") || sameText(aspect, "16:10") || sameText(aspect, "square"))
            options.aspect = Aspect::Square;
        else
            *rejected = "QUARVEL_ASPECT";
    }
    if (filter != nullptr && *filter != '\0') {
        if (sameText(filter, "sharp"))
            options.filter = Filter::Sharp;
        else if (sameText(filter, "nearest"))
            options.filter = Filter::Nearest;
        else
            *rejected = "QUARVEL_FILTER";
    }
    if (fullscreen != nullptr && *fullscreen != '\0') {
        if (sameText(fullscreen, "1") || sameText(fullscreen, "yes") || sameText(fullscreen, "on") ||
            sameText(fullscreen, "true"))
            options.fullscreen = true;
        else if (sameText(fullscreen, "0") || sameText(fullscreen, "no") || sameText(fullscreen, "off") ||
                 sameText(fullscreen, "false"))
            options.fullscreen = false;
        else
            *rejected = "QUARVEL_FULLSCREEN";
    }
    return options;
}

// ------------------------------------------------------------------ hooks

bool videoReady() { return video.renderer != nullptr; }

void videoPresentIfDue(bool waiting)
{
    if (!video.shown || video.minimised || video.renderer == nullptr)
        return;
    const std::int64_t now = nowNanoseconds();
    const std::int64_t gap =
        waiting ? FRAME_NANOSECONDS : std::max(FRAME_NANOSECONDS, PRESENT_COST_FACTOR * video.presentCost);
    if (now - video.lastPresent < gap)
        return;
    if (!video.redraw) {
        // Comparing 64 KB costs microseconds: once a frame, not every pump.
        if (now - video.lastCheck < FRAME_NANOSECONDS)
            return;
        video.lastCheck = now;
        if (std::memcmp(video.shownScreen.data(), screenMemory.data(), SCREEN_BYTES) == 0 &&
            std::memcmp(video.shownPalette.data(), currentPalette.data(), PALETTE_BYTES) == 0)
            return;
    }
    present();
    video.lastPresent = now;
    video.lastCheck = now;
    video.presentCost = nowNanoseconds() - now;
}

void videoWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        video.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        video.minimised = false;
        video.redraw = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        video.redraw = true;
        break;
    default:
        break;
    }
}

void videoAction(WindowAction action)
{
    if (video.window == nullptr)
        return;
    switch (action) {
    case WindowAction::None:
        return;
    case WindowAction::ToggleFullscreen:
        video.fullscreen = !video.fullscreen;
        SDL_SetWindowFullscreen(video.window, video.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        break;
    case WindowAction::ToggleAspect:
        video.options.aspect = video.options.aspect == Aspect::Monitor ? Aspect::Square : Aspect::Monitor;
        break;
    case WindowAction::ToggleFilter:
        video.options.filter = video.options.filter == Filter::Sharp ? Filter::Nearest : Filter::Sharp;
        break;
    }
    video.redraw = true;
}

void videoRenderReset(bool deviceLost)
{
    if (deviceLost && video.renderer != nullptr) {
        // The textures went with the device; their handles are stale.
        video.scaledTexture = nullptr;
        video.scaledSize = {0, 0};
        video.screenTexture = nullptr;
        makeScreenTexture();
    }
    video.redraw = true;
}

void videoShutdown()
{
    dropScaledTexture();
    if (video.screenTexture != nullptr)
        SDL_DestroyTexture(video.screenTexture);
    if (video.renderer != nullptr)
        SDL_DestroyRenderer(video.renderer);
    if (video.window != nullptr)
        SDL_DestroyWindow(video.window);
    video = Video{};
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ------------------------------------------------------- platform services

bool detectVga() { return videoReady() || openVideo(); }

void setGraphicsMode()
{
    screenMemory.fill(0);
    if (!videoReady() && !openVideo())
        return;
    if (!video.shown) {
        video.shown = true;
        SDL_ShowWindow(video.window);
        if (video.options.fullscreen) {
            video.fullscreen = true;
            SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        SDL_RaiseWindow(video.window);
    }
    // Shown at the next chance: at once when the program waits, or within
    // the present budget of the operation that follows.
    video.redraw = true;
}

void presentFrame()
{
    if (!video.shown || video.minimised || video.renderer == nullptr)
        return;
    // A flight frame is shown as it is made, not at the 60 Hz ceiling of
    // the waits: the user flies at the render's pace.
    present();
    video.lastPresent = nowNanoseconds();
    video.lastCheck = video.lastPresent;
}

void setTitleNote(std::string_view note)
{
    if (video.window != nullptr)
        SDL_SetWindowTitle(video.window, windowTitle(note).c_str());
}

void restoreTextMode()
{
    soundShutdown();
    videoShutdown();
}

void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES> palette)
{
    std::copy(palette.begin(), palette.end(), currentPalette.begin());
}
