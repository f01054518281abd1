// keys.h -- the keyboard as the program sees it, shared by the desktop and
// browser backends: the 15-key buffer of the program's codes, and the one
// table that turns a physical key (named by its USB usage, as both SDL's
// scancodes and the browser's key codes are) into those codes or into an
// action of the window.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// One entry of the keyboard buffer, as the BIOS kept it: a plain code, or
// code 0 with the scan code of an extended key.
struct QueuedKey {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
};

// The BIOS buffer held 15 keys; typing beyond that was lost.
inline constexpr int KEY_QUEUE_SIZE = 15;

// Modifier keys held with a key, as bits of KeyboardState::textMod.
inline constexpr std::uint16_t MOD_SHIFT = 1 << 0;
inline constexpr std::uint16_t MOD_LEFT_ALT = 1 << 1;
inline constexpr std::uint16_t MOD_RIGHT_ALT = 1 << 2;  // AltGr on X11
inline constexpr std::uint16_t MOD_CTRL = 1 << 3;
inline constexpr std::uint16_t MOD_SYSTEM = 1 << 4;  // the Windows or Command key
inline constexpr std::uint16_t MOD_ALTGR = 1 << 5;   // a layout's mode key
inline constexpr std::uint16_t MOD_NUM_LOCK = 1 << 6;

// The keyboard as the program sees it, filled from a backend's key events.
struct KeyboardState {
    std::array<QueuedKey, KEY_QUEUE_SIZE> keys{};
    int first = 0;                 // index of the oldest key
    int count = 0;                 // keys waiting, 0..KEY_QUEUE_SIZE
    bool scanPending = false;      // readKey gave the 0 of an extended key
    std::uint8_t pendingScan = 0;  // ... and this scan code comes next
    std::uint16_t textMod = 0;     // modifiers of the last key-down, for its text
};

// What a key asks of the window rather than of the program.
enum class WindowAction { None, ToggleFullscreen, ToggleAspect, ToggleFilter, ShowRemake };

// Append a key; false (and nothing stored) when the buffer is full.
bool pushKey(KeyboardState& keyboard, QueuedKey key);
// Take the oldest key; false when none waits.
bool popKey(KeyboardState& keyboard, QueuedKey& key);
// readKey's next code: the scan code of an extended key whose 0 was read,
// else the oldest key (an extended one gives its 0 and leaves its scan code
// pending); false when none waits.
bool takeKey(KeyboardState& keyboard, std::uint8_t& code);
// Empty the buffer and forget a pending scan code.
void clearKeys(KeyboardState& keyboard);

// A physical key by its USB keyboard usage (0 when unknown to us).
using KeyUsage = std::uint16_t;

// The usage of a key named as the browser names it ("ArrowUp", "Numpad8",
// "F11"); 0 for keys the program has no use for.
KeyUsage usageFromCode(std::string_view code);

// A key went down with these modifiers: the non-printing keys go into the
// buffer, the window's own keys come back as an action. Printable keys give
// nothing here: their characters come from keyText, so the layout decides.
WindowAction keyDown(KeyUsage usage, std::uint16_t modifiers, KeyboardState& keyboard);

// The text the last key-down typed: its printable ASCII characters go into
// the buffer, unless that key was a shortcut (Alt, Ctrl or the system key).
void keyText(std::string_view text, KeyboardState& keyboard);
