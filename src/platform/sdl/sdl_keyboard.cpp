// sdl_keyboard.cpp -- the desktop keyboard: SDL events through the shared key
// table into the 15-key buffer, the event pump, and the user's request to quit.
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
#include "platform/poll_pacing.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// How long the menu's pass and readKey sleep when nothing happens: short
// enough to present a change promptly, long enough to leave the CPU idle.
constexpr int WAIT_MILLISECONDS = 10;
// Events are taken from SDL at most this often from a long operation.
constexpr std::int64_t PUMP_NANOSECONDS = 1'000'000;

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

// The keyPressed countdown, aiming at a clock read every 0.1 to 1 ms.
PollPacing pacing{100'000, 1'000'000};

// When the countdown's service last pumped events.
std::int64_t lastPump = 0;

// SDL's scancodes are the USB keyboard usages the shared key table is keyed by.
static_assert(SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_UP == 0x52 && SDL_SCANCODE_KP_8 == 0x60 &&
              SDL_SCANCODE_F12 == 0x45 && SDL_SCANCODE_RETURN2 == 0x9E);

// SDL's modifier state in the shared modifier bits.
std::uint16_t modifiersOf(std::uint16_t mod)
{
    std::uint16_t modifiers = 0;
    if ((mod & KMOD_SHIFT) != 0)
        modifiers |= MOD_SHIFT;
    if ((mod & KMOD_LALT) != 0)
        modifiers |= MOD_LEFT_ALT;
    if ((mod & KMOD_RALT) != 0)
        modifiers |= MOD_RIGHT_ALT;
    if ((mod & KMOD_CTRL) != 0)
        modifiers |= MOD_CTRL;
    if ((mod & KMOD_GUI) != 0)
        modifiers |= MOD_SYSTEM;
    if ((mod & KMOD_MODE) != 0)
        modifiers |= MOD_ALTGR;
    if ((mod & KMOD_NUM) != 0)
        modifiers |= MOD_NUM_LOCK;
    return modifiers;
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
        case SDL_KEYUP:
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

bool keyWaiting()
{
    return keyboard.count > 0 || keyboard.scanPending || quit;
}

// The countdown ran out: retune it, and pump and present when it is time.
void serviceFromHotLoop()
{
    const std::int64_t now = nowNanoseconds();
    retunePolls(pacing, now);
    backendActivity.hotServices.fetch_add(1, std::memory_order_relaxed);
    if (quitArmed) {
        quitArmed = false;
        inHotService = true;
        requestQuit();
        inHotService = false;
    }
    if (now - lastPump >= PUMP_NANOSECONDS) {
        lastPump = now;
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
        videoScreen(backendActivity.capturedScreen);
        videoCapture(backendActivity.captured);
        backendActivity.captureDone = true;
    }
    videoPresentIfDue(true);
    soundService();
    backendActivity.waits.fetch_add(1, std::memory_order_relaxed);
    waitEvents(WAIT_MILLISECONDS);
}

}  // namespace

// ------------------------------------------------------------ mapping

namespace {

// The key of a key event; only those carry one (the event is a union).
KeyUsage usageOf(const SDL_Event& event)
{
    return static_cast<KeyUsage>(event.key.keysym.scancode);
}

}  // namespace

WindowAction translateKeyEvent(const SDL_Event& event, KeyboardState& state)
{
    if (event.type == SDL_KEYDOWN) {
        // A held motion key's repeats are dropped while the flight counts it.
        if (motionKeyDown(state, usageOf(event), event.key.repeat != 0, event.key.timestamp))
            return WindowAction::None;
        return keyDown(usageOf(event), modifiersOf(event.key.keysym.mod), state);
    }
    if (event.type == SDL_KEYUP) {
        motionKeyUp(state, usageOf(event), event.key.timestamp);
        return WindowAction::None;
    }
    if (event.type == SDL_TEXTINPUT)
        keyText(event.text.text, state);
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
    if (pollDue(pacing))
        serviceFromHotLoop();
    return keyWaiting();
}

// The polls count toward the countdown as single calls would; a key is either
// waiting now, seen by the first of them, or comes later than all of them.
bool keyFreeFor(std::uint32_t polls)
{
    if (polls == 0)
        return true;
    if (pollsDue(pacing, polls))
        serviceFromHotLoop();
    return !keyWaiting();
}

std::uint8_t readKey()
{
    for (;;) {
        if (quit)
            return KEY_ESC;
        // A test's quit is armed by a key, never by the scan code after it.
        const bool wholeKey = !keyboard.scanPending;
        std::uint8_t code = 0;
        if (takeKey(keyboard, code)) {
            if (wholeKey && backendActivity.quitWithNextKey.exchange(false)) {
                quitArmed = true;
                pacing.countdown = 1;
            }
            return code;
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

bool quitRequested()
{
    return quit;
}

void holdMotionKeys(bool on)
{
    pumpEvents();
    countHeldMotion(keyboard, on);
    videoFlying(on);
}

bool heldMotion(std::array<std::int32_t, HELD_MOTION_KEYS>& milliseconds)
{
    pumpEvents();
    return takeHeldMotion(keyboard, SDL_GetTicks(), milliseconds);
}
