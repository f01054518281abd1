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

// The live flight's motion keys (Up, Down, Left, Right, Page Up, Page Down,
// by their scan codes' order in MOTION_SCANS) held down: while the flight
// asks for it, a held key's repeats are not queued, and the time it is held
// beyond a tap's is counted, by the events' own time stamps, in milliseconds.
inline constexpr int MOTION_KEYS = 6;  // HELD_MOTION_KEYS of platform.h
inline constexpr std::array<std::uint8_t, MOTION_KEYS> MOTION_SCANS = {72, 80, 75, 77, 73, 81};
inline constexpr std::int64_t TAP_MILLISECONDS = 250;  // a key held this long is a tap
struct HeldMotion {
    bool on = false;
    std::array<std::int64_t, MOTION_KEYS> countedFrom{};  // down: counted from this time on
    std::array<bool, MOTION_KEYS> down{};
    std::array<std::int64_t, MOTION_KEYS> held{};  // counted since the last take
};

// The keyboard as the program sees it, filled from a backend's key events.
struct KeyboardState {
    HeldMotion motion;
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

// A motion key went down at `time` (repeat: the system's repeat of a held
// key); true when the event is to be dropped: a repeat while the flight
// counts held keys. Other keys: false, nothing changes.
bool motionKeyDown(KeyboardState& keyboard, KeyUsage usage, bool repeat, std::int64_t time);
// A key came up at `time`: a held motion key's time up to then is counted.
void motionKeyUp(KeyboardState& keyboard, KeyUsage usage, std::int64_t time);
// Every held motion key comes up at `time`: the window lost the keyboard, so
// no key-up will come for them.
void releaseMotionKeys(KeyboardState& keyboard, std::int64_t time);
// True while a motion key is held down and counted.
bool motionKeysDown(const KeyboardState& keyboard);
// The milliseconds each motion key was held beyond a tap since the last take,
// counted up to `now` for keys still down; false when no motion key is down
// and none was held.
bool takeHeldMotion(KeyboardState& keyboard, std::int64_t now, std::array<std::int32_t, MOTION_KEYS>& held);
// Start or stop counting (stopping forgets every held key).
void countHeldMotion(KeyboardState& keyboard, bool on);

// The text the last key-down typed: its printable ASCII characters go into
// the buffer, unless that key was a shortcut (Alt, Ctrl or the system key).
void keyText(std::string_view text, KeyboardState& keyboard);
