// sdl_video.cpp -- the desktop display: a resizable window showing screen
// memory through the loaded palette, letterboxed at 4:3 or 8:5.
//
// The chain of buffers: the screen given to setGraphicsMode (colour
// indices, the program's own, written as it draws) is copied at present
// time into shownScreen, widened through the
// palette into screenTexture (320 x 200 ARGB, nearest), which for sharp
// scaling is drawn into scaledTexture (an integer multiple of the screen,
// linear) and that into the picture rectangle of the window. The palette is
// applied only when presenting, so loadPalette costs a copy. Over the picture
// the window itself draws the banner of a failed file operation, the caret
// of line input and the flight's frame-rate readout; none ever touches
// screen memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window_notices.h"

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
// The banner's colours: white text on dark red.
constexpr std::uint32_t BANNER_BACKGROUND = 0xFF900000u;
constexpr std::uint32_t BANNER_TEXT = 0xFFFFFFFFu;
// The caret blinks at the usual rate: 530 ms on, 530 ms off.
constexpr std::int64_t CARET_PHASE_NANOSECONDS = 530'000'000;
// The pointer hides after this long without moving.
constexpr std::int64_t POINTER_IDLE_NANOSECONDS = 2'000'000'000;
// Settings are written once they have stayed unchanged this long, so that
// dragging the window's edge writes the file once.
constexpr std::int64_t SETTINGS_QUIET_NANOSECONDS = 500'000'000;

// What the window shows before the program has given it a screen.
constexpr std::array<std::uint8_t, SCREEN_BYTES> BLANK_SCREEN{};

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
    bool shown = false;  // setGraphicsMode has shown the window
    bool minimised = false;
    bool fullscreen = false;
    bool redraw = true;  // exposed, resized or restyled since the last present
    std::int64_t lastPresent = 0;
    std::int64_t lastCheck = 0;
    std::int64_t presentCost = 0;
    const std::uint8_t* screen = BLANK_SCREEN.data();        // the graphics mode's, the program's own
    std::array<std::uint8_t, PALETTE_BYTES> givenPalette{};  // as last loaded
    std::array<std::uint8_t, SCREEN_BYTES> shownScreen{};
    std::array<std::uint8_t, PALETTE_BYTES> shownPalette{};
    std::array<std::uint32_t, 256> colours{};  // shownPalette widened to ARGB
    PixelSize chosenSize{0, 0};                // the first size, as fitted when shown
    PixelSize windowedSize{0, 0};              // the size before fullscreen, to return to
    // The banner of a failed file operation, while shown.
    std::uint64_t failuresSeen = 0;
    SDL_Texture* bannerTexture = nullptr;
    int bannerLineCount = 0;
    std::int64_t bannerSince = 0;
    // The caret: shown in its phase since it last moved.
    bool caretDrawn = false;  // the last present drew it
    int caretColumn = 0;
    int caretRow = 0;
    std::int64_t caretSince = 0;
    // The frame-rate readout: shown while a flight holds its keys and the
    // user asked for it, of the frames presented in the last second.
    bool flying = false;
    bool readoutDrawn = false;
    std::array<std::int64_t, PRESENT_TIMES> presentTimes{};
    std::size_t presents = 0;
    SDL_Texture* readoutTexture = nullptr;
    std::string readoutText;
    // The pointer, hidden when idle or fullscreen.
    bool pointerHidden = false;
    std::int64_t pointerMoved = 0;
};
Video video;

// What the window keeps between runs, and whether and where it is kept.
struct Remembered {
    RememberedSettings settings;
    std::string path;  // "" when nothing is kept (QUARVEL_NO_CONFIG)
    bool dirty = false;
    std::int64_t changedAt = 0;
    bool complained = false;  // a failed write was named once
};
Remembered remembered;

void widenPalette()
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* rgb = &video.shownPalette[static_cast<std::size_t>(i) * 3];
        video.colours[static_cast<std::size_t>(i)] =
            0xFF000000u | std::uint32_t{widenComponent(rgb[0])} << 16 |
            std::uint32_t{widenComponent(rgb[1])} << 8 | widenComponent(rgb[2]);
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

bool sameText(const char* a, const char* b)
{
    return SDL_strcasecmp(a, b) == 0;
}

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
    video.scaledTexture =
        SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.x, size.y);
    if (video.scaledTexture == nullptr)
        return false;
    SDL_SetTextureScaleMode(video.scaledTexture, SDL_ScaleModeLinear);
    video.scaledSize = size;
    return true;
}

void dropBanner()
{
    if (video.bannerTexture != nullptr)
        SDL_DestroyTexture(video.bannerTexture);
    video.bannerTexture = nullptr;
    video.bannerLineCount = 0;
}

// A small picture in screen pixels, scaled over the picture like the screen
// itself: `lines` of text on `background`, the first at `left`, `top`; or
// nullptr when the renderer cannot make one.
SDL_Texture* textTexture(int width, int height, const std::vector<std::string>& lines, int left, int top,
                         std::uint32_t background, std::uint32_t colour)
{
    SDL_Texture* texture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr)
        return nullptr;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        std::fill(row, row + width, background);
    }
    for (std::size_t line = 0; line < lines.size(); ++line)
        paintText(pixels, pitch, left, top + static_cast<int>(line) * 8, lines[line], colour);
    SDL_UnlockTexture(texture);
    return texture;
}

// The banner, drawn as wide as the screen.
void makeBanner(const std::string& text)
{
    dropBanner();
    const std::vector<std::string> lines = bannerLines(text);
    const PictureRect area = bannerRect({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, static_cast<int>(lines.size()));
    // The first line half a cell down.
    video.bannerTexture = textTexture(area.w, area.h, lines, (area.w - BANNER_COLUMNS * 8) / 2, 4,
                                      BANNER_BACKGROUND, BANNER_TEXT);
    if (video.bannerTexture != nullptr)
        video.bannerLineCount = static_cast<int>(lines.size());
}

void dropReadout()
{
    if (video.readoutTexture != nullptr)
        SDL_DestroyTexture(video.readoutTexture);
    video.readoutTexture = nullptr;
    video.readoutText.clear();
}

bool readoutWanted()
{
    return video.flying && WindowNotices.frameRate;
}

// The readout over `picture`, its text made anew when the rate changes.
void drawReadout(PictureRect picture, std::int64_t now)
{
    const std::string text = frameRateText(framesInLastSecond(video.presentTimes, now));
    if (text != video.readoutText || video.readoutTexture == nullptr) {
        dropReadout();
        const int characters = static_cast<int>(text.size());
        video.readoutTexture = textTexture(readoutWidth(characters), READOUT_HEIGHT, {text}, READOUT_INSET,
                                           READOUT_INSET, READOUT_BACKGROUND, READOUT_TEXT);
        if (video.readoutTexture == nullptr)
            return;
        video.readoutText = text;
    }
    const PictureRect place = readoutRect(picture, static_cast<int>(text.size()));
    const SDL_Rect readout{place.x, place.y, place.w, place.h};
    SDL_RenderCopy(video.renderer, video.readoutTexture, nullptr, &readout);
}

bool caretVisible(std::int64_t now)
{
    return WindowNotices.lineInput && WindowNotices.inputColumn <= TEXT_COLUMNS &&
           (now - video.caretSince) / CARET_PHASE_NANOSECONDS % 2 == 0;
}

// The caret: the bottom two pixel rows of the input cell, in the text colour.
void drawCaret(PictureRect picture)
{
    const auto at = [](int offset, int length, int total, int of) {
        return offset + static_cast<int>(static_cast<std::int64_t>(length) * total / of);
    };
    const int cellLeft = (WindowNotices.inputColumn - 1) * 8;
    const int cellTop = (WindowNotices.inputRow - 1) * 8;
    const int x0 = at(picture.x, picture.w, cellLeft + 1, SCREEN_WIDTH);
    const int x1 = at(picture.x, picture.w, cellLeft + 7, SCREEN_WIDTH);
    const int y0 = at(picture.y, picture.h, cellTop + 6, SCREEN_HEIGHT);
    const int y1 = at(picture.y, picture.h, cellTop + 8, SCREEN_HEIGHT);
    const std::uint32_t colour = video.colours[TEXT_COLOUR];
    SDL_SetRenderDrawColor(video.renderer, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, 255);
    const SDL_Rect caret{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_RenderFillRect(video.renderer, &caret);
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

// Draw the whole frame into the renderer, not yet presented.
void drawFrame()
{
    if (video.shownPalette != video.givenPalette) {
        video.shownPalette = video.givenPalette;
        widenPalette();
    }
    std::memcpy(video.shownScreen.data(), video.screen, SCREEN_BYTES);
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
    video.caretDrawn = caretVisible(nowNanoseconds());
    if (video.caretDrawn)
        drawCaret(shape);
    if (video.bannerTexture != nullptr) {
        const PictureRect place = bannerRect(shape, video.bannerLineCount);
        const SDL_Rect banner{place.x, place.y, place.w, place.h};
        SDL_RenderCopy(video.renderer, video.bannerTexture, nullptr, &banner);
    }
    video.readoutDrawn = readoutWanted();
    if (video.readoutDrawn)
        drawReadout(shape, nowNanoseconds());
    video.redraw = false;
}

void present()
{
    drawFrame();
    SDL_RenderPresent(video.renderer);
}

// The first size: the remembered one where it fits, else the largest
// multiple that does.
PixelSize windowSizeFor(PictureRect usable, WindowBorders borders)
{
    const PixelSize window = remembered.settings.window;
    const bool known = usable.w > 0 && usable.h > 0;
    if (window.x >= MINIMUM_WIDTH && window.y >= MINIMUM_HEIGHT &&
        (!known || (window.x + borders.left + borders.right <= usable.w &&
                    window.y + borders.top + borders.bottom <= usable.h)))
        return window;
    return firstWindowSize(usable, borders, video.options.aspect);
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
    std::vector<std::string> rejected;
    const bool noConfig = readSwitch("QUARVEL_NO_CONFIG", std::getenv("QUARVEL_NO_CONFIG"), false, rejected);
    remembered = Remembered{};
    if (!noConfig) {
        remembered.path = settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
        std::string complaint;
        if (!remembered.path.empty())
            loadSettings(remembered.path, remembered.settings, complaint);
        if (!complaint.empty())
            consoleError("quarvel: " + complaint);
    }
    // The environment wins over the file for this run; the file keeps what
    // the user last chose.
    video.options =
        readDisplayOptions(remembered.settings.options, std::getenv("QUARVEL_ASPECT"),
                           std::getenv("QUARVEL_FILTER"), std::getenv("QUARVEL_FULLSCREEN"), rejected);
    for (const std::string& line : rejected)
        consoleError("quarvel: " + line);

    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {0, 0, 0, 0};
    // The borders are known only once the window is shown; it is fitted
    // again then.
    const PixelSize size = windowSizeFor({usable.x, usable.y, usable.w, usable.h}, {});
    video.window =
        SDL_CreateWindow(windowTitle("").c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                         size.y, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (video.window != nullptr) {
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
    catchHangUp();
    watchWindowDestruction(video.window);
    // Make the first comparison see a change whatever the palette holds.
    video.shownPalette = video.givenPalette;
    video.shownPalette[0] ^= 0x40;
    video.redraw = true;
    // Only failures from now on are news.
    video.failuresSeen = WindowNotices.failures;
    return true;
}

}  // namespace

// ------------------------------------------------------------- pure rules

namespace {

// The words a variable takes, and what each means.
template <typename Value>
struct Word {
    const char* word;
    Value value;
};

constexpr Word<Aspect> ASPECT_WORDS[] = {
    {"4:3", Aspect::Monitor}, {"8:5", Aspect::Square}, {"16:10", Aspect::Square}, {"square", Aspect::Square}};
constexpr Word<Filter> FILTER_WORDS[] = {{"sharp", Filter::Sharp}, {"nearest", Filter::Nearest}};
constexpr Word<bool> SWITCH_WORDS[] = {{"1", true},  {"yes", true}, {"on", true},   {"true", true},
                                       {"0", false}, {"no", false}, {"off", false}, {"false", false}};

// The meaning of `value` among `words`, any case; unset or empty keeps
// `current`, a word not among them keeps it too and is named in `rejected`.
template <typename Value, std::size_t N>
Value readWord(const char* name, const char* value, const Word<Value> (&words)[N], Value current,
               std::vector<std::string>& rejected)
{
    if (value == nullptr || *value == '\0')
        return current;
    for (const Word<Value>& word : words) {
        if (sameText(value, word.word))
            return word.value;
    }
    std::string line = std::string(name) + "=" + value + " is not understood; it takes ";
    for (std::size_t i = 0; i < N; ++i)
        line += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(words[i].word);
    rejected.push_back(line);
    return current;
}

}  // namespace

DisplayOptions readDisplayOptions(DisplayOptions base, const char* aspect, const char* filter,
                                  const char* fullscreen, std::vector<std::string>& rejected)
{
    base.aspect = readWord("QUARVEL_ASPECT", aspect, ASPECT_WORDS, base.aspect, rejected);
    base.filter = readWord("QUARVEL_FILTER", filter, FILTER_WORDS, base.filter, rejected);
    base.fullscreen = readWord("QUARVEL_FULLSCREEN", fullscreen, SWITCH_WORDS, base.fullscreen, rejected);
    return base;
}

bool readSwitch(const char* name, const char* value, bool fallback, std::vector<std::string>& rejected)
{
    return readWord(name, value, SWITCH_WORDS, fallback, rejected);
}

// ------------------------------------------------------------------ hooks

bool videoReady()
{
    return video.renderer != nullptr;
}

SDL_Window* videoWindow()
{
    return video.window;
}

void videoFlying(bool flying)
{
    video.flying = flying;
}

void videoPresentIfDue(bool waiting)
{
    if (!video.shown || video.minimised || video.renderer == nullptr)
        return;
    const std::int64_t now = nowNanoseconds();
    const std::int64_t gap =
        waiting ? FRAME_NANOSECONDS : std::max(FRAME_NANOSECONDS, PRESENT_COST_FACTOR * video.presentCost);
    if (now - video.lastPresent < gap)
        return;
    if (caretVisible(now) != video.caretDrawn)
        video.redraw = true;  // the caret blinks
    if (readoutWanted() != video.readoutDrawn ||
        (video.readoutDrawn &&
         frameRateText(framesInLastSecond(video.presentTimes, now)) != video.readoutText))
        video.redraw = true;  // the readout was switched, or its rate fell while nothing moves
    if (!video.redraw) {
        // Comparing 64 KB costs microseconds: once a frame, not every pump.
        if (now - video.lastCheck < FRAME_NANOSECONDS)
            return;
        video.lastCheck = now;
        if (std::memcmp(video.shownScreen.data(), video.screen, SCREEN_BYTES) == 0 &&
            video.shownPalette == video.givenPalette)
            return;
    }
    present();
    video.lastPresent = now;
    video.lastCheck = now;
    video.presentCost = nowNanoseconds() - now;
}

namespace {

// Something the window keeps between runs changed: written once it rests.
void settingsChanged()
{
    remembered.dirty = true;
    remembered.changedAt = nowNanoseconds();
}

void writeSettings()
{
    remembered.dirty = false;
    if (remembered.path.empty())
        return;
    const int status = saveSettings(remembered.path, remembered.settings);
    if (status != FILE_OK && !remembered.complained) {
        remembered.complained = true;
        consoleError("quarvel: cannot keep the window settings in " + remembered.path + ": " +
                     std::strerror(status));
    }
}

// The windowed size is remembered; a fullscreen or maximised one is not.
void rememberWindowSize()
{
    if (video.window == nullptr || !video.shown ||
        (SDL_GetWindowFlags(video.window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                             SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
        return;
    PixelSize size{0, 0};
    SDL_GetWindowSize(video.window, &size.x, &size.y);
    const PixelSize kept = remembered.settings.window;
    // The size the program chose itself is nothing to remember.
    if ((size.x == kept.x && size.y == kept.y) ||
        (kept.x == 0 && size.x == video.chosenSize.x && size.y == video.chosenSize.y))
        return;
    remembered.settings.window = size;
    settingsChanged();
}

void showPointer(bool shown)
{
    if (shown == !video.pointerHidden)
        return;
    video.pointerHidden = !shown;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// A new failure is said on standard error and in the title, and put up as
// the banner; an ended one comes down once it has been up long enough.
void followFailure(std::int64_t now)
{
    if (WindowNotices.failures != video.failuresSeen) {
        video.failuresSeen = WindowNotices.failures;
        consoleError("quarvel: " + WindowNotices.failure);
        SDL_SetWindowTitle(video.window, windowTitle(WindowNotices.failure).c_str());
        makeBanner(WindowNotices.failure);
        video.bannerSince = now;
        video.redraw = true;
    } else if (video.bannerLineCount > 0 && !WindowNotices.failing &&
               now - video.bannerSince >= FAILURE_NOTICE_MINIMUM_NANOSECONDS) {
        dropBanner();
        SDL_SetWindowTitle(video.window, windowTitle("").c_str());
        video.redraw = true;
    }
}

}  // namespace

void videoService()
{
    if (video.window == nullptr)
        return;
    const std::int64_t now = nowNanoseconds();
    followFailure(now);
    // The caret shows at once where it moves, then blinks.
    if (WindowNotices.lineInput &&
        (WindowNotices.inputColumn != video.caretColumn || WindowNotices.inputRow != video.caretRow)) {
        video.caretColumn = WindowNotices.inputColumn;
        video.caretRow = WindowNotices.inputRow;
        video.caretSince = now;
        video.redraw = true;
    } else if (!WindowNotices.lineInput && video.caretColumn != 0) {
        video.caretColumn = 0;
        video.redraw = true;
    }
    if (video.shown && !video.pointerHidden &&
        (video.fullscreen || now - video.pointerMoved >= POINTER_IDLE_NANOSECONDS))
        showPointer(false);
    if (remembered.dirty && now - remembered.changedAt >= SETTINGS_QUIET_NANOSECONDS)
        writeSettings();
}

void videoPointerMoved()
{
    video.pointerMoved = nowNanoseconds();
    showPointer(true);
}

void videoScreen(std::span<std::uint8_t, SCREEN_BYTES + PALETTE_BYTES> out)
{
    std::memcpy(out.data(), video.screen, SCREEN_BYTES);
    std::copy(video.givenPalette.begin(), video.givenPalette.end(), out.begin() + SCREEN_BYTES);
}

bool videoCapture(Frame& frame)
{
    if (video.renderer == nullptr ||
        SDL_GetRendererOutputSize(video.renderer, &frame.width, &frame.height) != 0)
        return false;
    drawFrame();
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
    const bool read = SDL_RenderReadPixels(video.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                           frame.pixels.data(), frame.width * 4) == 0;
    SDL_RenderPresent(video.renderer);
    frame.title = SDL_GetWindowTitle(video.window);
    return read;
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
        case SDL_WINDOWEVENT_RESIZED:
            // The user's (or the window manager's) resize: worth remembering.
            rememberWindowSize();
            video.redraw = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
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
    DisplayOptions& kept = remembered.settings.options;
    switch (action) {
        case WindowAction::None:
            return;
        case WindowAction::ToggleFullscreen:
            video.fullscreen = !video.fullscreen;
            kept.fullscreen = video.fullscreen;
            if (video.fullscreen)
                SDL_GetWindowSize(video.window, &video.windowedSize.x, &video.windowedSize.y);
            SDL_SetWindowFullscreen(video.window, video.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            // Not every video driver gives the window its size back.
            if (!video.fullscreen && video.windowedSize.x > 0)
                SDL_SetWindowSize(video.window, video.windowedSize.x, video.windowedSize.y);
            break;
        case WindowAction::ToggleAspect:
            video.options.aspect = video.options.aspect == Aspect::Monitor ? Aspect::Square : Aspect::Monitor;
            kept.aspect = video.options.aspect;
            break;
        case WindowAction::ToggleFilter:
            video.options.filter = video.options.filter == Filter::Sharp ? Filter::Nearest : Filter::Sharp;
            kept.filter = video.options.filter;
            break;
        case WindowAction::ShowRemake:
            // Where there is no clipboard (the dummy driver, no X11 selection)
            // the line on standard error is all.
            consoleError(remakeLine());
            if (!WindowNotices.remakeCommand.empty())
                SDL_SetClipboardText(WindowNotices.remakeCommand.c_str());
            return;
    }
    settingsChanged();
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
        if (video.bannerTexture != nullptr) {
            video.bannerTexture = nullptr;
            makeBanner(WindowNotices.failure);
        }
        video.readoutTexture = nullptr;  // made again when next drawn
    }
    video.redraw = true;
}

void videoShutdown()
{
    if (remembered.dirty)
        writeSettings();
    if (windowGone()) {
        // Destroyed from outside: its handles are forgotten, not closed.
        video = Video{};
        return;
    }
    dropScaledTexture();
    dropBanner();
    dropReadout();
    if (video.pointerHidden)
        SDL_ShowCursor(SDL_ENABLE);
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

bool detectVga()
{
    return videoReady() || openVideo();
}

namespace {

// Show the window, then fit it to the desktop with the borders the window
// manager gave it, and only now set the smallest size: SDL forgets it on a
// window that was never shown.
void showWindow()
{
    video.shown = true;
    SDL_ShowWindow(video.window);
    WindowBorders borders;
    if (SDL_GetWindowBordersSize(video.window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0)
        borders = {};
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(video.window), &usable) != 0)
        usable = {0, 0, 0, 0};
    const PixelSize size = windowSizeFor({usable.x, usable.y, usable.w, usable.h}, borders);
    video.chosenSize = size;
    PixelSize now{0, 0};
    SDL_GetWindowSize(video.window, &now.x, &now.y);
    if (size.x != now.x || size.y != now.y) {
        SDL_SetWindowSize(video.window, size.x, size.y);
        SDL_SetWindowPosition(video.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_SetWindowMinimumSize(video.window, MINIMUM_WIDTH, MINIMUM_HEIGHT);
    if (video.options.fullscreen) {
        video.fullscreen = true;
        SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_RaiseWindow(video.window);
    video.pointerMoved = nowNanoseconds();
}

}  // namespace

void setGraphicsMode(ScreenSpan screen)
{
    std::fill(screen.begin(), screen.end(), std::uint8_t{0});
    video.screen = screen.data();
    if (!videoReady() && !openVideo())
        return;
    if (!video.shown)
        showWindow();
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
    video.presentTimes[video.presents++ % PRESENT_TIMES] = nowNanoseconds();
    present();
    video.lastPresent = nowNanoseconds();
    video.lastCheck = video.lastPresent;
}

void setTitleNote(std::string_view note)
{
    if (video.window == nullptr)
        return;
    // A flight names its eye at every frame; the window manager hears of a change only.
    const std::string title = windowTitle(note);
    if (title != SDL_GetWindowTitle(video.window))
        SDL_SetWindowTitle(video.window, title.c_str());
}

void restoreTextMode()
{
    soundShutdown();
    videoShutdown();
}

void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES> palette)
{
    std::copy(palette.begin(), palette.end(), video.givenPalette.begin());
}
