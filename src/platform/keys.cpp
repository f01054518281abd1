// keys.cpp -- the key table and the 15-key buffer of both windowed backends.
#include "platform/keys.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// USB keyboard usages of the keys named below.
constexpr KeyUsage USAGE_ENTER = 0x28;
constexpr KeyUsage USAGE_ESCAPE = 0x29;
constexpr KeyUsage USAGE_BACKSPACE = 0x2A;
constexpr KeyUsage USAGE_TAB = 0x2B;
constexpr KeyUsage USAGE_F11 = 0x44;
constexpr KeyUsage USAGE_F12 = 0x45;
constexpr KeyUsage USAGE_KEYPAD_ENTER = 0x58;
constexpr KeyUsage USAGE_RETURN2 = 0x9E;

// Every key the program or the window knows: its usage, the browser's name
// for it, and the BIOS scan code of an extended key (0: handled apart).
struct KeyEntry {
    KeyUsage usage;
    std::string_view code;
    std::uint8_t scan;
};

constexpr std::array<KeyEntry, 27> namedKeys{{
    {USAGE_ENTER, "Enter", 0},
    {USAGE_KEYPAD_ENTER, "NumpadEnter", 0},
    {USAGE_ESCAPE, "Escape", 0},
    {USAGE_BACKSPACE, "Backspace", 0},
    {USAGE_TAB, "Tab", 0},
    {USAGE_F11, "F11", 0},
    {USAGE_F12, "F12", 0},
    {0x52, "ArrowUp", 72},
    {0x51, "ArrowDown", 80},
    {0x50, "ArrowLeft", 75},
    {0x4F, "ArrowRight", 77},
    {0x4A, "Home", 71},
    {0x4D, "End", 79},
    {0x4B, "PageUp", 73},
    {0x4E, "PageDown", 81},
    {0x49, "Insert", 82},
    {0x4C, "Delete", 83},
    {0x3A, "F1", 59},
    {0x3B, "F2", 60},
    {0x3C, "F3", 61},
    {0x3D, "F4", 62},
    {0x3E, "F5", 63},
    {0x3F, "F6", 64},
    {0x40, "F7", 65},
    {0x41, "F8", 66},
    {0x42, "F9", 67},
    {0x43, "F10", 68},
}};

// The keypad with Num Lock off moves the cursor, as on the PC; with it on
// its digits arrive as text.
constexpr std::array<KeyEntry, 10> keypadKeys{{
    {0x60, "Numpad8", 72},
    {0x5A, "Numpad2", 80},
    {0x5C, "Numpad4", 75},
    {0x5E, "Numpad6", 77},
    {0x5F, "Numpad7", 71},
    {0x59, "Numpad1", 79},
    {0x61, "Numpad9", 73},
    {0x5B, "Numpad3", 81},
    {0x62, "Numpad0", 82},
    {0x63, "NumpadDecimal", 83},
}};

// Text typed with left Alt, Ctrl or the system key held is a shortcut, not
// text. AltGr is right Alt (on Windows it also sets left Ctrl), so right Alt
// lets the text through.
bool textIsShortcut(std::uint16_t modifiers)
{
    if ((modifiers & (MOD_LEFT_ALT | MOD_SYSTEM)) != 0)
        return true;
    return (modifiers & MOD_CTRL) != 0 && (modifiers & (MOD_RIGHT_ALT | MOD_ALTGR)) == 0;
}

}  // namespace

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

bool takeKey(KeyboardState& state, std::uint8_t& code)
{
    if (state.scanPending) {
        state.scanPending = false;
        code = state.pendingScan;
        return true;
    }
    QueuedKey key;
    if (!popKey(state, key))
        return false;
    if (key.code == KEY_EXTENDED) {
        state.scanPending = true;
        state.pendingScan = key.scan;
    }
    code = key.code;
    return true;
}

void clearKeys(KeyboardState& state)
{
    state.first = 0;
    state.count = 0;
    state.scanPending = false;
}

KeyUsage usageFromCode(std::string_view code)
{
    for (const KeyEntry& entry : namedKeys) {
        if (entry.code == code)
            return entry.usage;
    }
    for (const KeyEntry& entry : keypadKeys) {
        if (entry.code == code)
            return entry.usage;
    }
    return 0;
}

WindowAction keyDown(KeyUsage usage, std::uint16_t modifiers, KeyboardState& state)
{
    state.textMod = modifiers;
    const bool alt = (modifiers & (MOD_LEFT_ALT | MOD_RIGHT_ALT)) != 0;
    switch (usage) {
        case USAGE_ENTER:
        case USAGE_RETURN2:
        case USAGE_KEYPAD_ENTER:
            if (alt)
                return WindowAction::ToggleFullscreen;
            pushKey(state, {KEY_ENTER, 0});
            return WindowAction::None;
        case USAGE_F11:
            return (modifiers & MOD_SHIFT) != 0 ? WindowAction::ShowRemake : WindowAction::ToggleFullscreen;
        case USAGE_F12:
            return (modifiers & MOD_SHIFT) != 0 ? WindowAction::ToggleFilter : WindowAction::ToggleAspect;
        case USAGE_ESCAPE:
            pushKey(state, {KEY_ESC, 0});
            return WindowAction::None;
        case USAGE_BACKSPACE:
            pushKey(state, {KEY_BACKSPACE, 0});
            return WindowAction::None;
        case USAGE_TAB:
            pushKey(state, {9, 0});
            return WindowAction::None;
        default:
            break;
    }
    for (const KeyEntry& entry : namedKeys) {
        if (entry.usage == usage && entry.scan != 0) {
            pushKey(state, {KEY_EXTENDED, entry.scan});
            return WindowAction::None;
        }
    }
    if ((modifiers & MOD_NUM_LOCK) == 0) {
        for (const KeyEntry& entry : keypadKeys) {
            if (entry.usage == usage) {
                pushKey(state, {KEY_EXTENDED, entry.scan});
                return WindowAction::None;
            }
        }
    }
    return WindowAction::None;
}

void keyText(std::string_view text, KeyboardState& state)
{
    if (textIsShortcut(state.textMod))
        return;
    // Bytes of a multi-byte character are all 128 or more and fall out here.
    for (const char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code >= 32 && code <= 126)
            pushKey(state, {code, 0});
    }
}

namespace {

// The motion key a usage names, -1 for any other (the keypad's arrows too:
// they follow Num Lock, so the table above decides what they are).
int motionIndex(KeyUsage usage)
{
    for (const KeyEntry& entry : namedKeys)
        if (entry.usage == usage)
            for (int i = 0; i < MOTION_KEYS; ++i)
                if (MOTION_SCANS[static_cast<std::size_t>(i)] == entry.scan)
                    return i;
    return -1;
}

}  // namespace

static_assert(MOTION_KEYS == HELD_MOTION_KEYS);

bool motionKeyDown(KeyboardState& keyboard, KeyUsage usage, bool repeat, std::int64_t time)
{
    HeldMotion& motion = keyboard.motion;
    const int i = motionIndex(usage);
    if (!motion.on || i < 0)
        return false;
    const auto k = static_cast<std::size_t>(i);
    if (repeat && motion.down[k])
        return true;
    // The first press is the tap (queued as ever); holding counts after it.
    motion.down[k] = true;
    motion.countedFrom[k] = time + TAP_MILLISECONDS;
    return repeat;
}

namespace {

// Motion key k came up at `time`: its time held is counted up to then.
void release(HeldMotion& motion, std::size_t k, std::int64_t time)
{
    motion.held[k] += std::max<std::int64_t>(0, time - motion.countedFrom[k]);
    motion.down[k] = false;
}

}  // namespace

void motionKeyUp(KeyboardState& keyboard, KeyUsage usage, std::int64_t time)
{
    HeldMotion& motion = keyboard.motion;
    const int i = motionIndex(usage);
    if (!motion.on || i < 0 || !motion.down[static_cast<std::size_t>(i)])
        return;
    release(motion, static_cast<std::size_t>(i), time);
}

void releaseMotionKeys(KeyboardState& keyboard, std::int64_t time)
{
    for (std::size_t k = 0; k < static_cast<std::size_t>(MOTION_KEYS); ++k)
        if (keyboard.motion.down[k])
            release(keyboard.motion, k, time);
}

bool motionKeysDown(const KeyboardState& keyboard)
{
    return std::find(keyboard.motion.down.begin(), keyboard.motion.down.end(), true) !=
           keyboard.motion.down.end();
}

bool takeHeldMotion(KeyboardState& keyboard, std::int64_t now, std::array<std::int32_t, MOTION_KEYS>& held)
{
    HeldMotion& motion = keyboard.motion;
    bool any = false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(MOTION_KEYS); ++k) {
        if (motion.down[k] && now > motion.countedFrom[k]) {
            motion.held[k] += now - motion.countedFrom[k];
            motion.countedFrom[k] = now;
        }
        any = any || motion.down[k] || motion.held[k] != 0;
        held[k] = static_cast<std::int32_t>(motion.held[k]);
        motion.held[k] = 0;
    }
    return any;
}

void countHeldMotion(KeyboardState& keyboard, bool on)
{
    keyboard.motion = HeldMotion{};
    keyboard.motion.on = on;
}
