// sdl_keyboard.cpp -- the desktop keyboard: SDL events into a 15-key buffer
// of the program's key codes, the event pump, and the user's request to quit.
//
// Long operations call keyPressed hundreds of thousands of times, so the
// common path is a countdown and three loads. Only when the countdown runs
// out is the clock read, and only every millisecond are SDL's events pumped
// and the window presented. The countdown adapts so that it runs out every
// 0.1 to 1 ms whatever the caller's pace.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// How long the menu's pass and readKey sleep when nothing happens: short
// enough to present a change promptly, long enough to leave the CPU idle.
constexpr int WAIT_MILLISECONDS = 10;
// Events are taken from SDL at most this often from a long operation.
constexpr std::int64_t PUMP_NANOSECONDS = 1'000'000;
// The countdown aims at a clock read every 0.1 to 1 ms.
constexpr std::int64_t SERVICE_TOO_SOON = 100'000;
constexpr std::int64_t SERVICE_TOO_LATE = 1'000'000;
// Calls between clock reads at most; a tight loop reaches it in microseconds.
constexpr int MAX_COUNTDOWN = 1 << 16;

// Set while keyPressed's countdown service pumps, to tell where a quit came.
bool inHotService = false;

// The keys the program has not read yet.
KeyboardState keyboard;

// Set for good once the window was closed or a signal asked us to end.
bool quit = false;

// Set by the SIGHUP handler, taken by the next pump.
volatile std::sig_atomic_t hungUp = 0;

// A test's quit armed by the key just read, due at the next keyboard test.
bool quitArmed = false;

// The keyPressed countdown and when it last ran out and pumped.
struct HotLoop {
    int countdown = 1;
    int interval = 1;
    std::int64_t lastService = 0;
    std::int64_t lastPump = 0;
};
HotLoop hot;

// Extended keys by scan code, as the BIOS numbered them.
struct ExtendedKey {
    SDL_Scancode scancode;
    std::uint8_t scan;
};
constexpr std::array<ExtendedKey, 20> extendedKeys{{
    {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83}, {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},     {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},     {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},     {SDL_SCANCODE_F10, 68},
}};

// The keypad with Num Lock off moves the cursor, as on the PC; with it on
// its digits arrive as text.
constexpr std::array<ExtendedKey, 10> keypadKeys{{
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
}};

WindowAction keyDown(const SDL_Keysym& key, KeyboardState& state)
{
    state.textMod = key.mod;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        if (alt)
            return WindowAction::ToggleFullscreen;
        pushKey(state, {KEY_ENTER, 0});
        return WindowAction::None;
    case SDL_SCANCODE_F11:
        return WindowAction::ToggleFullscreen;
    case SDL_SCANCODE_F12:
        return (key.mod & KMOD_SHIFT) != 0 ? WindowAction::ToggleFilter : WindowAction::ToggleAspect;
    case SDL_SCANCODE_ESCAPE:
        pushKey(state, {KEY_ESC, 0});
        return WindowAction::None;
    case SDL_SCANCODE_BACKSPACE:
        pushKey(state, {KEY_BACKSPACE, 0});
        return WindowAction::None;
    case SDL_SCANCODE_TAB:
        pushKey(state, {9, 0});
        return WindowAction::None;
    default:
        break;
    }
    for (const ExtendedKey& extended : extendedKeys) {
        if (extended.scancode == key.scancode) {
            pushKey(state, {KEY_EXTENDED, extended.scan});
            return WindowAction::None;
        }
    }
    if ((key.mod & KMOD_NUM) == 0) {
        for (const ExtendedKey& extended : keypadKeys) {
            if (extended.scancode == key.scancode) {
                pushKey(state, {KEY_EXTENDED, extended.scan});
                return WindowAction::None;
            }
        }
    }
    return WindowAction::None;
}

// Text typed with left Alt, Ctrl or the system key held is a shortcut, not
// text. AltGr is right Alt (on Windows it also sets left Ctrl), so right Alt
// lets the text through.
bool textIsShortcut(std::uint16_t mod)
{
    if ((mod & (KMOD_LALT | KMOD_GUI)) != 0)
        return true;
    return (mod & KMOD_CTRL) != 0 && (mod & (KMOD_RALT | KMOD_MODE)) == 0;
}

void textInput(const char* text, KeyboardState& state)
{
    if (textIsShortcut(state.textMod))
        return;
    // Bytes of a multi-byte character are all 128 or more and fall out here.
    for (const char* c = text; *c != '\0'; ++c) {
        const auto code = static_cast<std::uint8_t>(*c);
        if (code >= 32 && code <= 126)
            pushKey(state, {code, 0});
    }
}

void handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        requestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            requestQuit();
        else
            videoWindowEvent(event.window);
        break;
    case SDL_SYSWMEVENT:
        if (windowDestroyed(event.syswm))
            requestQuit();
        break;
    case SDL_MOUSEMOTION:
        videoPointerMoved();
        break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
        videoAction(translateKeyEvent(event, keyboard));
        break;
    case SDL_AUDIODEVICEREMOVED:
        soundDeviceRemoved(event.adevice);
        break;
    case SDL_RENDER_TARGETS_RESET:
        videoRenderReset(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        videoRenderReset(true);
        break;
    default:
        break;
    }
}

bool keyWaiting() { return keyboard.count > 0 || keyboard.scanPending || quit; }

// The countdown ran out: retune it, and pump and present when it is time.
void serviceFromHotLoop()
{
    const std::int64_t now = nowNanoseconds();
    const std::int64_t sinceLast = now - hot.lastService;
    hot.lastService = now;
    if (sinceLast < SERVICE_TOO_SOON && hot.interval < MAX_COUNTDOWN)
        hot.interval *= 2;
    else if (sinceLast > SERVICE_TOO_LATE && hot.interval > 1)
        hot.interval /= 2;
    hot.countdown = hot.interval;
    backendActivity.hotServices.fetch_add(1, std::memory_order_relaxed);
    if (quitArmed) {
        quitArmed = false;
        inHotService = true;
        requestQuit();
        inHotService = false;
    }
    if (now - hot.lastPump >= PUMP_NANOSECONDS) {
        hot.lastPump = now;
        inHotService = true;
        pumpEvents();
        inHotService = false;
        videoPresentIfDue(false);
        soundService();
    }
}

// The program waits for the user: show what it drew, then sleep until an
// event comes or the wait is over.
void waitForUser()
{
    if (backendActivity.captureWanted.exchange(false)) {
        std::copy(screenMemory.begin(), screenMemory.end(), backendActivity.capturedScreen.begin());
        std::copy(currentPalette.begin(), currentPalette.end(), backendActivity.capturedScreen.begin() + SCREEN_BYTES);
        videoCapture(backendActivity.captured);
        backendActivity.captureDone = true;
    }
    videoPresentIfDue(true);
    soundService();
    backendActivity.waits.fetch_add(1, std::memory_order_relaxed);
    waitEvents(WAIT_MILLISECONDS);
}

}  // namespace

// ------------------------------------------------------- buffer and mapping

bool pushKey(KeyboardState& state, QueuedKey key)
{
    if (state.count == KEY_QUEUE_SIZE)
        return false;
    state.keys[(state.first + state.count) % KEY_QUEUE_SIZE] = key;
    ++state.count;
    return true;
}

bool popKey(KeyboardState& state, QueuedKey& key)
{
    if (state.count == 0)
        return false;
    key = state.keys[state.first];
    state.first = (state.first + 1) % KEY_QUEUE_SIZE;
    --state.count;
    return true;
}

void clearKeys(KeyboardState& state)
{
    state.first = 0;
    state.count = 0;
    state.scanPending = false;
}

WindowAction translateKeyEvent(const SDL_Event& event, KeyboardState& state)
{
    if (event.type == SDL_KEYDOWN)
        return keyDown(event.key.keysym, state);
    if (event.type == SDL_TEXTINPUT)
        textInput(event.text.text, state);
    return WindowAction::None;
}

// --------------------------------------------------------------- the pump

void pumpEvents()
{
    if (hungUp != 0)
        requestQuit();
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        handleEvent(event);
    videoService();
}

void catchHangUp()
{
    struct sigaction action {};
    action.sa_handler = [](int) { hungUp = 1; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

void waitEvents(int milliseconds)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        SDL_Delay(static_cast<Uint32>(milliseconds));
        return;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds) != 0) {
        handleEvent(event);
        pumpEvents();
    }
}

// Counters for tests that watch the program from another thread.
BackendActivity backendActivity;

void requestQuit()
{
    if (!quit && inHotService)
        backendActivity.quitInLongOperation = true;
    quit = true;
}

std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ------------------------------------------------------- platform services

bool keyPressed()
{
    if (--hot.countdown <= 0)
        serviceFromHotLoop();
    return keyWaiting();
}

// The polls count toward the countdown as single calls would; a key is either
// waiting now, seen by the first of them, or comes later than all of them.
bool keyFreeFor(std::uint32_t polls)
{
    if (polls == 0)
        return true;
    if (polls >= static_cast<std::uint32_t>(hot.countdown))
        serviceFromHotLoop();
    else
        hot.countdown -= static_cast<int>(polls);
    return !keyWaiting();
}

std::uint8_t readKey()
{
    for (;;) {
        if (quit)
            return KEY_ESC;
        if (keyboard.scanPending) {
            keyboard.scanPending = false;
            return keyboard.pendingScan;
        }
        QueuedKey key;
        if (popKey(keyboard, key)) {
            if (backendActivity.quitWithNextKey.exchange(false)) {
                quitArmed = true;
                hot.countdown = 1;
            }
            if (key.code == KEY_EXTENDED) {
                keyboard.scanPending = true;
                keyboard.pendingScan = key.scan;
            }
            return key.code;
        }
        pumpEvents();
        if (!keyWaiting())
            waitForUser();
    }
}

void discardKeys()
{
    pumpEvents();
    clearKeys(keyboard);
}

void idle()
{
    pumpEvents();
    if (!keyWaiting())
        waitForUser();
}

bool quitRequested() { return quit; }
