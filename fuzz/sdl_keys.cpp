// sdl_keys.cpp -- fuzz target: SDL keyboard events into the desktop's key
// buffer (translateKeyEvent, pushKey, popKey, clearKeys).
//
// Input: a stream of steps, each a key-down (scan code and modifiers), a
// text-input event (up to 31 bytes, terminated as SDL always does), another
// event type, a read of the oldest key, or a clear. Properties: the buffer
// never holds more than its 15 keys and stays a ring; every key it takes is
// a code the program knows (Backspace, Tab, Enter, Esc, printable 32..126,
// or 0 with a BIOS scan code); a key-down adds at most one key and text at
// most one per byte; keys come out in the order they went in; only key-downs
// ask anything of the window.
#include <algorithm>
#include <cstring>
#include <deque>

#include "fuzz_support.h"
#include "platform/sdl/sdl_internal.h"

namespace {

bool knownKey(QueuedKey key)
{
    constexpr std::uint8_t SCANS[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                      71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    if (key.code == 0)
        return std::find(std::begin(SCANS), std::end(SCANS), key.scan) != std::end(SCANS);
    return key.scan == 0 && (key.code == 8 || key.code == 9 || key.code == 13 || key.code == 27 ||
                             (key.code >= 32 && key.code <= 126));
}

bool sameKey(QueuedKey a, QueuedKey b)
{
    return a.code == b.code && a.scan == b.scan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes{{data, size}};
    KeyboardState keyboard;
    std::deque<QueuedKey> expected;  // what went in, oldest first
    while (bytes.next < bytes.data.size()) {
        const std::uint8_t step = takeByte(bytes) % 6;
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        const int before = keyboard.count;
        if (step == 0 || step == 1) {
            event.type = step == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(takeWord(bytes) % SDL_NUM_SCANCODES);
            event.key.keysym.mod = takeWord(bytes);
        } else if (step == 2) {
            event.type = SDL_TEXTINPUT;
            const std::size_t length = takeByte(bytes) % SDL_TEXTINPUTEVENT_TEXT_SIZE;
            for (std::size_t i = 0; i < length; ++i)
                event.text.text[i] = static_cast<char>(takeByte(bytes));
        } else if (step == 3) {
            event.type = takeWord(bytes);
            if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT)
                event.type = SDL_MOUSEMOTION;
        }
        if (step <= 3) {
            const WindowAction action = translateKeyEvent(event, keyboard);
            fuzzCheck(action == WindowAction::None || event.type == SDL_KEYDOWN,
                      "only a key-down acts on the window");
            const int added = keyboard.count - before;
            const int most = event.type == SDL_KEYDOWN     ? 1
                             : event.type == SDL_TEXTINPUT ? static_cast<int>(std::strlen(event.text.text))
                                                           : 0;
            fuzzCheck(added >= 0 && added <= most, "an event adds at most its keys");
            for (int i = 0; i < added; ++i) {
                const QueuedKey key = keyboard.keys[(keyboard.first + before + i) % KEY_QUEUE_SIZE];
                fuzzCheck(knownKey(key), "the buffer holds only codes the program knows");
                expected.push_back(key);
            }
        } else if (step == 4) {
            QueuedKey key;
            const bool got = popKey(keyboard, key);
            fuzzCheck(got == !expected.empty(), "a key comes out when one went in");
            if (got) {
                fuzzCheck(sameKey(key, expected.front()), "keys come out in the order they went in");
                expected.pop_front();
            }
        } else {
            clearKeys(keyboard);
            expected.clear();
        }
        fuzzCheck(keyboard.count >= 0 && keyboard.count <= KEY_QUEUE_SIZE && keyboard.first >= 0 &&
                      keyboard.first < KEY_QUEUE_SIZE && keyboard.count == static_cast<int>(expected.size()),
                  "the buffer stays a ring of at most 15 keys");
    }
    return 0;
}
