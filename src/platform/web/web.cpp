// web.cpp -- the browser backend: screen memory shown in a canvas, the keys
// of the page through the shared key table, the beep through Web Audio,
// pictures in the browser's IndexedDB, and every wait of the program given
// back to the browser (Asyncify unwinds the program's stack and winds it up
// again when the page wakes it).
//
// A scripted run (?clock=HH:MM:SS.CC&keys=HEX) is the browser's
// quarvel-headless: the typist types the script, pictures go to a storage of
// their own in memory, and the result lands in #quarvel-result.
#include "platform/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/poll_pacing.h"
#include "platform/presentation.h"
#include "platform/typist.h"
#include "platform/window_notices.h"

namespace {

// Long operations give the browser a turn this often: the page repaints and
// takes keys while a map grows, at a cost of a few per cent.
constexpr double YIELD_MILLISECONDS = 25;
// The longest sleep at a wait for the user; a key event wakes it at once.
constexpr int WAIT_MILLISECONDS = 250;
// At most 60 presents a second from a long operation.
constexpr double FRAME_MILLISECONDS = 1000.0 / 60;
constexpr int BEEP_MILLISECONDS = 500;
// No canvas side beyond this for the sharp-scaling image.
constexpr int CANVAS_LIMIT = 8192;
// Where the pictures live: the user's storage (IndexedDB, mounted by the
// page) or a scripted run's own, in memory.
constexpr const char* USER_PICTURES = "/pictures";
constexpr const char* SCRIPTED_PICTURES = "/scripted";

// Room for the readout's text: "NNN fps" and more.
constexpr int READOUT_CHARACTERS = 8;
constexpr std::size_t READOUT_PIXELS = readoutWidth(READOUT_CHARACTERS) * READOUT_HEIGHT;

// What the canvas shows before the program has given it a screen.
constexpr std::array<std::uint8_t, SCREEN_BYTES> BLANK_SCREEN{};

struct WebState {
    bool scripted = false;
    Typist typist;
    ClockTime clock{0, 0, 0, 0};
    KeyboardState keyboard;
    bool quit = false;
    // The keyPressed countdown, aiming at a clock read every 0.2 to 2 ms,
    // and the last turn given to the browser.
    PollPacing pacing{200'000, 2'000'000};
    double lastYield = 0;
    // The display.
    bool graphics = false;
    Aspect aspect = Aspect::Monitor;
    Filter filter = Filter::Sharp;
    bool redraw = true;
    double lastPresent = 0;
    const std::uint8_t* screen = BLANK_SCREEN.data();        // the graphics mode's, the program's own
    std::array<std::uint8_t, PALETTE_BYTES> givenPalette{};  // as last loaded
    std::array<std::uint8_t, SCREEN_BYTES> shownScreen{};
    std::array<std::uint8_t, PALETTE_BYTES> shownPalette{};
    std::array<std::uint32_t, 256> colours{};  // shownPalette as canvas RGBA words
    std::array<std::uint32_t, SCREEN_BYTES> pixels{};
    // The frame-rate readout: shown over the canvas while a flight holds its
    // keys and the user asked for it, of the frames presented in the last
    // second; its text as last drawn, empty when none was.
    bool flying = false;
    std::array<std::int64_t, PRESENT_TIMES> presentTimes{};
    std::size_t presents = 0;
    std::string readoutShown;
    std::array<std::uint32_t, READOUT_PIXELS> readout{};
    // The file failure the page's notice line shows, if any.
    std::uint64_t shownFailures = 0;
    bool failureShown = false;
    double failureSince = 0;  // when it was shown, in milliseconds
};
WebState web;

// ------------------------------------------------------------ the page side

// Sleep until `milliseconds` have passed or a key event wakes us; below 0,
// only give the browser one turn (a message to ourselves, which unlike a
// timer is not held back to 4 ms).
EM_JS(void, jsWait, (int milliseconds), {
    Asyncify.handleSleep(function(wakeUp) {
        var done = false;
        var timer = 0;
        function wake()
        {
            if (done)
                return;
            done = true;
            Module.quarvelWake = null;
            if (timer)
                clearTimeout(timer);
            wakeUp();
        }
        Module.quarvelWake = wake;
        if (milliseconds < 0) {
            if (!Module.quarvelChannel)
                Module.quarvelChannel = new MessageChannel();
            Module.quarvelChannel.port1.onmessage = wake;
            Module.quarvelChannel.port2.postMessage(0);
        } else {
            timer = setTimeout(wake, milliseconds);
        }
    });
});

// Stop here for good: the run is over but the page stays.
EM_JS(void, jsHalt, (), { Asyncify.handleSleep(function(wakeUp){}); });

// Called from an event handler: the sleeping program wakes once the handler
// has returned.
EM_JS(void, jsWakeSoon, (), {
    var wake = Module.quarvelWake;
    if (wake)
        Promise.resolve().then(wake);
});

EM_JS(int, jsParameter, (const char* name, char* buffer, int size), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value == null)  // "===" would be split by clang-format; get() gives a string or null
        return -1;
    if (size > 0)
        stringToUTF8(value, buffer, size);
    return lengthBytesUTF8(value);
});

EM_JS(int, jsHasCanvas, (), { return quarvelPage.hasCanvas() ? 1 : 0; });
EM_JS(void, jsGraphics, (int on), { quarvelPage.graphics(on != 0); });
EM_JS(int, jsOutputWidth, (), { return quarvelPage.outputSize()[0]; });
EM_JS(int, jsOutputHeight, (), { return quarvelPage.outputSize()[1]; });
EM_JS(void, jsDraw, (const void* pixels, int x, int y, int w, int h, int sharpWidth, int sharpHeight),
      { quarvelPage.draw(HEAPU8.subarray(pixels, pixels + 256000), x, y, w, h, sharpWidth, sharpHeight); });
EM_JS(void, jsDrawReadout, (const void* pixels, int width, int height, int x, int y, int w, int h), {
    quarvelPage.drawReadout(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, x, y, w, h);
});
EM_JS(void, jsToggleFullscreen, (), { quarvelPage.toggleFullscreen(); });
EM_JS(void, jsAudioUnlock, (), { quarvelPage.unlockAudio(); });
EM_JS(void, jsBeep, (int milliseconds), { quarvelPage.beep(500, milliseconds); });
EM_JS(void, jsSyncStorage, (), { quarvelPage.syncStorage(); });
EM_JS(void, jsReport, (int status, const void* screen, const char* error),
      { quarvelPage.report(status, HEAPU8.slice(screen, screen + 64000), UTF8ToString(error)); });
EM_JS(void, jsEnded, (), { quarvelPage.ended(); });
EM_JS(void, jsOfferPng, (const void* rgba, int width, int height, const char* name), {
    quarvelPage.offerPng(HEAPU8.slice(rgba, rgba + width * height * 4), width, height, UTF8ToString(name));
});
EM_JS(void, jsOfferFile, (const void* bytes, int size, const char* name),
      { quarvelPage.offerFile(HEAPU8.slice(bytes, bytes + size), UTF8ToString(name)); });
EM_JS(void, jsNotice, (const char* text), { quarvelPage.notice(UTF8ToString(text)); });
EM_JS(void, jsTitle, (const char* text), { document.title = UTF8ToString(text); });
EM_JS(void, jsShowRemake, (const char* line, const char* command),
      { quarvelPage.showRemake(UTF8ToString(line), UTF8ToString(command)); });

// ----------------------------------------------------------------- display

void widenPalette()
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* rgb = &web.shownPalette[static_cast<std::size_t>(i) * 3];
        // Canvas pixels are bytes r, g, b, a: little-endian words a b g r.
        web.colours[static_cast<std::size_t>(i)] = 0xFF000000u | std::uint32_t{widenComponent(rgb[2])} << 16 |
                                                   std::uint32_t{widenComponent(rgb[1])} << 8 |
                                                   widenComponent(rgb[0]);
    }
}

std::int64_t nanosecondsNow()
{
    return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}

bool readoutWanted()
{
    return web.flying && WindowNotices.frameRate;
}

std::string readoutText()
{
    return frameRateText(framesInLastSecond(web.presentTimes, nanosecondsNow()));
}

// The readout over the picture just drawn, scaled as the picture is; never
// in screen memory.
void drawReadout(const PictureRect& picture)
{
    web.readoutShown.clear();
    if (!readoutWanted())
        return;
    const std::string text = readoutText();
    const int characters = static_cast<int>(std::min<std::size_t>(text.size(), READOUT_CHARACTERS));
    const int width = readoutWidth(characters);
    std::fill(web.readout.begin(), web.readout.end(), READOUT_BACKGROUND);
    paintText(web.readout.data(), width * 4, READOUT_INSET, READOUT_INSET,
              std::string_view(text).substr(0, characters), READOUT_TEXT);
    const PictureRect place = readoutRect(picture, characters);
    jsDrawReadout(web.readout.data(), width, READOUT_HEIGHT, place.x, place.y, place.w, place.h);
    web.readoutShown = text;
}

void present()
{
    if (web.shownPalette != web.givenPalette) {
        web.shownPalette = web.givenPalette;
        widenPalette();
    }
    std::memcpy(web.shownScreen.data(), web.screen, SCREEN_BYTES);
    for (int i = 0; i < SCREEN_BYTES; ++i)
        web.pixels[static_cast<std::size_t>(i)] = web.colours[web.shownScreen[static_cast<std::size_t>(i)]];
    const int width = jsOutputWidth();
    const int height = jsOutputHeight();
    const PictureRect picture = letterboxRect(width, height, web.aspect);
    PixelSize sharp{0, 0};  // none: plain nearest
    if (web.filter == Filter::Sharp)
        sharp = sharpTargetSize(picture, CANVAS_LIMIT, CANVAS_LIMIT);
    jsDraw(web.pixels.data(), picture.x, picture.y, picture.w, picture.h, sharp.x, sharp.y);
    drawReadout(picture);
    web.redraw = false;
}

// A file failure shows in the notice line while the program waits on it,
// and at least as long as the desktop's banner stays.
void showFailure()
{
    const double now = emscripten_get_now();
    if (WindowNotices.failures != web.shownFailures) {
        jsNotice(WindowNotices.failure.c_str());
        web.failureShown = true;
        web.shownFailures = WindowNotices.failures;
        web.failureSince = now;
    } else if (web.failureShown && !WindowNotices.failing &&
               (now - web.failureSince) * 1e6 >= FAILURE_NOTICE_MINIMUM_NANOSECONDS) {
        jsNotice("");
        web.failureShown = false;
    }
}

// Show the screen if it changed; `waiting` lifts the frame-rate ceiling, as
// the program then sleeps anyway.
void presentIfDue(bool waiting)
{
    if (!web.graphics)
        return;
    showFailure();
    const double now = emscripten_get_now();
    if (!waiting && now - web.lastPresent < FRAME_MILLISECONDS)
        return;
    // The readout was switched, or its rate fell while nothing moves.
    if (readoutWanted() != !web.readoutShown.empty() ||
        (readoutWanted() && readoutText() != web.readoutShown))
        web.redraw = true;
    if (!web.redraw && std::memcmp(web.shownScreen.data(), web.screen, SCREEN_BYTES) == 0 &&
        web.shownPalette == web.givenPalette)
        return;
    present();
    web.lastPresent = now;
}

void windowAction(WindowAction action)
{
    switch (action) {
        case WindowAction::None:
            return;
        case WindowAction::ToggleFullscreen:
            jsToggleFullscreen();
            break;
        case WindowAction::ToggleAspect:
            web.aspect = web.aspect == Aspect::Monitor ? Aspect::Square : Aspect::Monitor;
            break;
        case WindowAction::ToggleFilter:
            web.filter = web.filter == Filter::Sharp ? Filter::Nearest : Filter::Sharp;
            break;
        case WindowAction::ShowRemake:
            jsShowRemake(remakeLine().c_str(), WindowNotices.remakeCommand.c_str());
            return;
    }
    web.redraw = true;
}

// ---------------------------------------------------------------- keyboard

// A key going down, named as the browser names it (`code` "ArrowUp",
// "KeyL"; `text` the character it types, if any), from the keyboard or an
// on-screen control. True when the program or the window took it.
bool pressKey(std::string_view code, std::string_view text, std::uint16_t modifiers)
{
    // The key's character, when it types one; a keypad key types its digit
    // only with Num Lock on.
    const bool typesText = !text.empty() &&
                           (text.size() == 1 || static_cast<unsigned char>(text[0]) >= 0xC0) &&
                           text.size() <= 4 && text.find_first_of("\t\r\n") == std::string_view::npos;
    if (typesText)
        modifiers |= MOD_NUM_LOCK;
    const KeyUsage usage = usageFromCode(code);
    const int before = web.keyboard.count;
    const WindowAction action = keyDown(usage, modifiers, web.keyboard);
    if (typesText && action == WindowAction::None && web.keyboard.count == before)
        keyText(text, web.keyboard);
    windowAction(action);
    jsWakeSoon();
    return action != WindowAction::None || web.keyboard.count != before || usage != 0;
}

// A key event's own time stamp on the clock heldMotion takes by: both are
// milliseconds since the page's time origin.
std::int64_t eventTime(double timestamp)
{
    return static_cast<std::int64_t>(timestamp);
}

std::int64_t pageTime()
{
    return static_cast<std::int64_t>(emscripten_get_now());
}

// The key events of the page; a scripted run types only its script.
EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*)
{
    jsAudioUnlock();
    if (web.scripted)
        return EM_FALSE;
    // A held motion key's repeats are dropped while the flight counts it,
    // and kept from the browser too (they would scroll the page).
    if (motionKeyDown(web.keyboard, usageFromCode(event->code), event->repeat != 0,
                      eventTime(event->timestamp)))
        return EM_TRUE;
    std::uint16_t modifiers = 0;
    if (event->shiftKey)
        modifiers |= MOD_SHIFT;
    if (event->ctrlKey)
        modifiers |= MOD_CTRL;
    if (event->metaKey)
        modifiers |= MOD_SYSTEM;
    // Browsers on Windows report AltGr as Ctrl + Alt.
    if (event->altKey)
        modifiers |= event->ctrlKey ? MOD_ALTGR : MOD_LEFT_ALT;
    // The browser keeps what we did not take (Ctrl+R, Ctrl+W, ...).
    return pressKey(event->code, event->key, modifiers) ? EM_TRUE : EM_FALSE;
}

// A held motion key's time ends at its key-up; the flight's wait ends too.
EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void*)
{
    motionKeyUp(web.keyboard, usageFromCode(event->code), eventTime(event->timestamp));
    jsWakeSoon();
    return EM_FALSE;
}

// A page that loses the keyboard (another tab or window) hears no key-up of
// the keys still held: they are let go now.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*)
{
    releaseMotionKeys(web.keyboard, pageTime());
    jsWakeSoon();
    return EM_FALSE;
}

bool keyWaiting()
{
    if (web.scripted)
        return web.typist.keyWaiting || web.quit;
    return web.keyboard.count > 0 || web.keyboard.scanPending || web.quit;
}

// Give the browser a turn when one is due: present, then let it run. A
// scripted run, like quarvel-headless, shows its screen only at the end:
// painting (in software, in a headless browser) costs more than a quick view.
void yieldIfDue(double now)
{
    if (now - web.lastYield < YIELD_MILLISECONDS)
        return;
    if (!web.scripted)
        presentIfDue(false);
    jsWait(-1);
    web.lastYield = emscripten_get_now();
}

// The countdown ran out: retune it, and give a turn when one is due.
void serviceFromHotLoop()
{
    const double now = emscripten_get_now();  // milliseconds
    retunePolls(web.pacing, static_cast<std::int64_t>(now * 1e6));
    yieldIfDue(now);
}

// The program waits for the user: show what it drew and sleep until a key
// comes (or a while has passed, or the page wants a redraw). While a motion
// key is held the flight looks again each frame: its motion may start.
void waitForUser()
{
    presentIfDue(true);
    jsWait(motionKeysDown(web.keyboard) ? static_cast<int>(FRAME_MILLISECONDS) : WAIT_MILLISECONDS);
    web.lastYield = emscripten_get_now();
}

// The result of a scripted run, or of a start that could not be.
void report(int status, const char* error)
{
    presentIfDue(true);
    jsReport(status, web.screen, error);
}

// A scripted run waits for a key its script does not have: as
// quarvel-headless, it ends with status 3.
[[noreturn]] void keysRanOut()
{
    report(3, "");
    for (;;)
        jsHalt();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The script's bytes from their hex digits; false when the text is not pairs
// of hex digits.
bool decodeHex(std::string_view hex, std::string& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// A parameter of the page's address; false when it is absent.
bool parameter(const char* name, std::string& value)
{
    const int length = jsParameter(name, nullptr, 0);
    if (length < 0)
        return false;
    value.assign(static_cast<std::size_t>(length) + 1, '\0');
    jsParameter(name, value.data(), length + 1);
    value.resize(static_cast<std::size_t>(length));
    return true;
}

}  // namespace

// ------------------------------------------------------- the page's controls

bool webStart()
{
    // Emscripten starts with every permission bit masked, which would make
    // each saved picture unreadable; a desktop's usual mask instead.
    umask(022);
    std::string clockText, keysText;
    const bool hasClock = parameter("clock", clockText);
    const bool hasKeys = parameter("keys", keysText);
    web.scripted = hasClock || hasKeys;
    if (web.scripted) {
        if (hasClock && !parseClock(clockText, web.clock)) {
            report(2, ("clock wants HH:MM:SS.CC, not '" + clockText + "'").c_str());
            return false;
        }
        if (!decodeHex(keysText, web.typist.keys)) {
            report(2, "keys wants the key script's bytes as pairs of hex digits");
            return false;
        }
        mkdir(SCRIPTED_PICTURES, 0777);
        return chdir(SCRIPTED_PICTURES) == 0;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onKeyUp);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    mkdir(USER_PICTURES, 0777);
    return chdir(USER_PICTURES) == 0;
}

void webFinish(int status)
{
    if (web.scripted)
        report(status, "");
    else
        jsEnded();
}

void webOfferPng(std::span<const std::uint8_t> rgba, int width, int height, std::string_view name)
{
    jsOfferPng(rgba.data(), width, height, std::string(name).c_str());
}

void webOfferFile(std::span<const std::uint8_t> bytes, std::string_view name)
{
    jsOfferFile(bytes.data(), static_cast<int>(bytes.size()), std::string(name).c_str());
}

void webNotice(std::string_view text)
{
    jsNotice(std::string(text).c_str());
}

void webTypeKey(std::uint8_t code)
{
    pushKey(web.keyboard, {code, 0});
    jsWakeSoon();
}

void webPicturesChanged()
{
    if (!web.scripted)
        jsSyncStorage();
}

// For the page's on-screen controls: a key as the keyboard's key of that
// code would type it, without modifiers.
extern "C" EMSCRIPTEN_KEEPALIVE void webPressKey(const char* code, const char* text)
{
    jsAudioUnlock();
    if (!web.scripted)
        pressKey(code, text, 0);
}

// For the page's held controls: keys typed and not yet taken by the program.
extern "C" EMSCRIPTEN_KEEPALIVE int webKeysWaiting()
{
    return web.keyboard.count + (web.keyboard.scanPending ? 1 : 0);
}

// For the page: the window was resized or went fullscreen.
extern "C" EMSCRIPTEN_KEEPALIVE void webRedraw()
{
    web.redraw = true;
    jsWakeSoon();
}

// For the page's tests: where the screen shown and the loaded palette are.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* webScreenAddress()
{
    return web.screen;
}
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* webPaletteAddress()
{
    return web.givenPalette.data();
}

// ------------------------------------------------------- platform services

bool detectVga()
{
    return jsHasCanvas() != 0;
}

void setGraphicsMode(ScreenSpan screen)
{
    std::fill(screen.begin(), screen.end(), std::uint8_t{0});
    web.screen = screen.data();
    if (!web.graphics) {
        web.graphics = true;
        jsGraphics(1);
    }
    web.redraw = true;
}

void restoreTextMode()
{
    web.graphics = false;
    jsGraphics(0);
}

void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES> palette)
{
    std::copy(palette.begin(), palette.end(), web.givenPalette.begin());
}

void presentFrame()
{
    // A flight frame shows as it is made: the user flies at the render's pace.
    if (web.graphics && !web.scripted) {
        web.presentTimes[web.presents++ % PRESENT_TIMES] = nanosecondsNow();
        present();
        web.lastPresent = emscripten_get_now();
    }
}

void setTitleNote(std::string_view note)
{
    // A scripted run's title is its state: "quarvel: done" at the end.
    if (web.scripted)
        return;
    std::string title = std::string("Quarvel v") + QUARVEL_VERSION;
    if (!note.empty())
        title.append(" - ").append(note);
    jsTitle(title.c_str());
}

bool keyPressed()
{
    if (pollDue(web.pacing))
        serviceFromHotLoop();
    return keyWaiting();
}

bool keyFreeFor(std::uint32_t polls)
{
    if (polls == 0)
        return true;
    if (pollsDue(web.pacing, polls))
        serviceFromHotLoop();
    return !keyWaiting();
}

std::uint8_t readKey()
{
    if (web.scripted) {
        yieldIfDue(emscripten_get_now());
        std::uint8_t key = 0;
        if (web.quit)
            return KEY_ESC;
        if (!typistRead(web.typist, key))
            keysRanOut();
        return key;
    }
    for (;;) {
        if (web.quit)
            return KEY_ESC;
        std::uint8_t code = 0;
        if (takeKey(web.keyboard, code))
            return code;
        waitForUser();
    }
}

void discardKeys()
{
    if (web.scripted) {
        while (web.typist.keyWaiting && !web.quit)
            readKey();
        return;
    }
    clearKeys(web.keyboard);
}

void idle()
{
    if (web.scripted) {
        yieldIfDue(emscripten_get_now());
        if (!web.quit && !typistWait(web.typist))
            keysRanOut();
        return;
    }
    if (!keyWaiting())
        waitForUser();
}

// A scripted run types taps only: nothing is ever held there.
void holdMotionKeys(bool on)
{
    countHeldMotion(web.keyboard, on && !web.scripted);
    web.flying = on && !web.scripted;
}

bool heldMotion(std::array<std::int32_t, HELD_MOTION_KEYS>& milliseconds)
{
    // The browser's key events up to now first, as the desktop pumps its
    // own: a release is counted at its time, not a frame late.
    if (!web.scripted) {
        jsWait(-1);
        web.lastYield = emscripten_get_now();
    }
    return takeHeldMotion(web.keyboard, pageTime(), milliseconds);
}

bool quitRequested()
{
    return web.quit;
}

void beep()
{
    // A scripted run, like quarvel-headless, neither sounds nor waits.
    if (web.scripted)
        return;
    jsBeep(BEEP_MILLISECONDS);
    const double end = emscripten_get_now() + BEEP_MILLISECONDS;
    for (double now = emscripten_get_now(); now < end; now = emscripten_get_now()) {
        presentIfDue(true);
        jsWait(static_cast<int>(end - now) + 1);
    }
    web.lastYield = emscripten_get_now();
}

ClockTime readClock()
{
    return web.scripted ? web.clock : localClock();
}

// The page has no threads: the flight draws its own frames.
int flightWorkers()
{
    return 0;
}
