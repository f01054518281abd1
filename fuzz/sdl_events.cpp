// sdl_events.cpp -- fuzz target: the desktop's event pump with its window
// open on SDL's dummy driver.
//
// Input: a stream of events pushed onto SDL's queue (window events of every
// kind with any sizes, key-downs and key-ups, text, render and audio-device
// resets, other types), with a pump and a drain of the key buffer between
// them. Quitting is left out: it cannot be undone within one process.
// Properties: the pump handles every event without failing; the program
// reads at most the 15 keys the buffer holds, each a known code or 0 and a
// scan code; after the drain no key waits; the screen stays as drawn.
#include <array>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// The window events a desktop sends, all but closing.
constexpr Uint8 WINDOW_EVENTS[] = {
    SDL_WINDOWEVENT_SHOWN,          SDL_WINDOWEVENT_HIDDEN,     SDL_WINDOWEVENT_EXPOSED,
    SDL_WINDOWEVENT_MOVED,          SDL_WINDOWEVENT_RESIZED,    SDL_WINDOWEVENT_SIZE_CHANGED,
    SDL_WINDOWEVENT_MINIMIZED,      SDL_WINDOWEVENT_MAXIMIZED,  SDL_WINDOWEVENT_RESTORED,
    SDL_WINDOWEVENT_ENTER,          SDL_WINDOWEVENT_LEAVE,      SDL_WINDOWEVENT_FOCUS_GAINED,
    SDL_WINDOWEVENT_FOCUS_LOST,     SDL_WINDOWEVENT_TAKE_FOCUS, SDL_WINDOWEVENT_HIT_TEST,
    SDL_WINDOWEVENT_DISPLAY_CHANGED};

bool opened = false;
// The screen the dummy display shows.
std::array<std::uint8_t, SCREEN_BYTES> screen{};

// Read every waiting key; false when more came than the buffer can hold.
bool drainKeys()
{
    int codes = 0;
    while (keyPressed()) {
        const std::uint8_t key = readKey();
        if (key == KEY_EXTENDED) {
            fuzzCheck(keyPressed(), "a scan code follows an extended key at once");
            readKey();
        } else {
            fuzzCheck(key == 8 || key == 9 || key == 13 || key == 27 || (key >= 32 && key <= 126),
                      "only codes the program knows");
        }
        if (++codes > 15)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!opened) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fuzzCheck(detectVga(), "the dummy display opens");
        setGraphicsMode(screen);
        opened = true;
    }
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = static_cast<std::uint8_t>(i % 251);
    const auto drawn = screen;

    FuzzBytes bytes{{data, size}};
    while (bytes.next < bytes.data.size()) {
        const std::uint8_t step = takeByte(bytes) % 8;
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        if (step == 0) {
            event.type = SDL_WINDOWEVENT;
            event.window.event = WINDOW_EVENTS[takeByte(bytes) % std::size(WINDOW_EVENTS)];
            event.window.data1 = static_cast<std::int16_t>(takeWord(bytes));
            event.window.data2 = static_cast<std::int16_t>(takeWord(bytes));
        } else if (step == 1 || step == 2) {
            event.type = step == 1 ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(takeWord(bytes) % SDL_NUM_SCANCODES);
            event.key.keysym.mod = takeWord(bytes);
        } else if (step == 3) {
            event.type = SDL_TEXTINPUT;
            const std::size_t length = takeByte(bytes) % SDL_TEXTINPUTEVENT_TEXT_SIZE;
            for (std::size_t k = 0; k < length; ++k)
                event.text.text[k] = static_cast<char>(takeByte(bytes));
        } else if (step == 4) {
            const std::uint8_t kind = takeByte(bytes) % 3;
            event.type = kind == 0   ? SDL_RENDER_TARGETS_RESET
                         : kind == 1 ? SDL_RENDER_DEVICE_RESET
                                     : SDL_AUDIODEVICEREMOVED;
            event.adevice.which = takeByte(bytes);
        } else if (step == 5) {
            event.type = takeWord(bytes);
            if (event.type == SDL_QUIT || event.type == SDL_WINDOWEVENT || event.type == SDL_APP_TERMINATING)
                event.type = SDL_MOUSEMOTION;
        }
        if (step <= 5) {
            SDL_PushEvent(&event);
        } else if (step == 6) {
            pumpEvents();
        } else {
            fuzzCheck(drainKeys(), "at most 15 keys wait");
        }
    }
    pumpEvents();
    fuzzCheck(drainKeys(), "at most 15 keys wait");
    fuzzCheck(!keyPressed(), "no key waits after the drain");
    fuzzCheck(!quitRequested(), "nothing but a quit ends the run");
    fuzzCheck(screen == drawn, "events never draw on the screen");
    return 0;
}
