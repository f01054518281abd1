// test_keys.cpp -- the shared key table as the browser reaches it: keys named
// by the browser's key codes, their text, and what the window takes.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

// One table row stands for a key-down with its modifiers and then the text that follows it, if
// there is one. Text may be set while bytes is empty: the character must then be dropped.
struct NamedKeyCase {
    const char* code;  // the browser's name of the key
    std::uint16_t modifiers;
    const char* text;        // the character it types, null for none
    std::vector<int> bytes;  // what readKey would return, in order
    WindowAction action;
};

std::vector<int> drain(KeyboardState& keyboard)
{
    // An extended key is one queue entry with code 0, so ArrowUp comes out as two numbers, 0 and
    // 72, in the order a byte-by-byte reader gets them.
    std::vector<int> bytes;
    QueuedKey key;
    while (popKey(keyboard, key)) {
        bytes.push_back(key.code);
        if (key.code == 0)
            bytes.push_back(key.scan);
    }
    return bytes;
}

// Modifiers decide much here: Numpad8 is the extended key 72 without Num Lock and a typed 8 with
// it. Left Alt, Ctrl or the system key swallow the L, yet Ctrl with AltGr lets the @ through,
// since some layouts type it that way. A two-byte UTF-8 letter gives nothing, and the rows with a
// window action queue no bytes.
const NamedKeyCase namedKeyCases[] = {
    {"Enter", 0, nullptr, {13}, WindowAction::None},
    {"NumpadEnter", MOD_NUM_LOCK, nullptr, {13}, WindowAction::None},
    {"Escape", 0, nullptr, {27}, WindowAction::None},
    {"Backspace", 0, nullptr, {8}, WindowAction::None},
    {"Tab", 0, nullptr, {9}, WindowAction::None},
    {"ArrowUp", 0, nullptr, {0, 72}, WindowAction::None},
    {"ArrowDown", 0, nullptr, {0, 80}, WindowAction::None},
    {"ArrowLeft", 0, nullptr, {0, 75}, WindowAction::None},
    {"ArrowRight", 0, nullptr, {0, 77}, WindowAction::None},
    {"Home", 0, nullptr, {0, 71}, WindowAction::None},
    {"PageDown", 0, nullptr, {0, 81}, WindowAction::None},
    {"Delete", 0, nullptr, {0, 83}, WindowAction::None},
    {"F1", 0, nullptr, {0, 59}, WindowAction::None},
    {"F10", 0, nullptr, {0, 68}, WindowAction::None},
    {"Numpad8", 0, nullptr, {0, 72}, WindowAction::None},
    {"NumpadDecimal", 0, nullptr, {0, 83}, WindowAction::None},
    {"Numpad8", MOD_NUM_LOCK, "8", {'8'}, WindowAction::None},
    {"KeyL", 0, "l", {'l'}, WindowAction::None},
    {"Equal", MOD_SHIFT, "+", {'+'}, WindowAction::None},
    {"KeyL", MOD_LEFT_ALT, "l", {}, WindowAction::None},
    {"KeyL", MOD_CTRL, "l", {}, WindowAction::None},
    {"KeyL", MOD_SYSTEM, "l", {}, WindowAction::None},
    {"KeyQ", MOD_CTRL | MOD_ALTGR, "@", {'@'}, WindowAction::None},
    {"KeyE", 0, "\xC3\xA9", {}, WindowAction::None},
    {"Enter", MOD_LEFT_ALT, nullptr, {}, WindowAction::ToggleFullscreen},
    {"F11", 0, nullptr, {}, WindowAction::ToggleFullscreen},
    {"F11", MOD_SHIFT, nullptr, {}, WindowAction::ShowRemake},
    {"F12", 0, nullptr, {}, WindowAction::ToggleAspect},
    {"F12", MOD_SHIFT, nullptr, {}, WindowAction::ToggleFilter},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedKeyCase; without it a failure would print the struct's raw bytes.
void PrintTo(const NamedKeyCase& c, std::ostream* os)
{
    *os << c.code << " modifiers " << c.modifiers;
}

class NamedKey : public ::testing::TestWithParam<NamedKeyCase> {};

TEST_P(NamedKey, GivesTheProgramsCodes)
{
    const NamedKeyCase& c = GetParam();
    KeyboardState keyboard;
    // The key-down goes in before its text, the order in which a browser reports them.
    EXPECT_EQ(keyDown(usageFromCode(c.code), c.modifiers, keyboard), c.action);
    if (c.text != nullptr)
        keyText(c.text, keyboard);
    EXPECT_EQ(drain(keyboard), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(BrowserNames, NamedKey, ::testing::ValuesIn(namedKeyCases));

TEST(NamedKey, KeysTheProgramHasNoUseForAreUnknown)
{
    EXPECT_EQ(usageFromCode("KeyA"), 0);
    EXPECT_EQ(usageFromCode("ShiftLeft"), 0);
    EXPECT_EQ(usageFromCode(""), 0);
}

TEST(TakeKey, GivesAnExtendedKeyAsZeroThenItsScanCode)
{
    // takeKey gives one byte a call, so the arrow needs two calls. The x behind it shows that the
    // pending scan code does not disturb the next key.
    KeyboardState keyboard;
    keyDown(usageFromCode("ArrowUp"), 0, keyboard);
    keyText("x", keyboard);
    std::vector<int> codes;
    std::uint8_t code = 0;
    while (takeKey(keyboard, code))
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{0, 72, 'x'}));
    EXPECT_FALSE(keyboard.scanPending);
}

// A page that loses the keyboard hears no key-up: the keys held then are let
// go at that time, counted up to it, and the next take finds nothing.
TEST(HeldMotion, LosingTheKeyboardLetsGoOfEveryHeldKey)
{
    KeyboardState keyboard;
    countHeldMotion(keyboard, true);
    motionKeyDown(keyboard, usageFromCode("ArrowUp"), false, 1000);
    motionKeyDown(keyboard, usageFromCode("PageUp"), false, 1100);
    EXPECT_TRUE(motionKeysDown(keyboard));
    releaseMotionKeys(keyboard, 1500);
    EXPECT_FALSE(motionKeysDown(keyboard));
    std::array<std::int32_t, MOTION_KEYS> held{};
    EXPECT_TRUE(takeHeldMotion(keyboard, 2000, held));
    // Up was held 500 and PageUp 400 when the keyboard was lost; both expected counts are 250
    // less. Taking at 2000 adds nothing for the time after 1500.
    EXPECT_EQ(held, (std::array<std::int32_t, MOTION_KEYS>{250, 0, 0, 0, 150, 0}));
    EXPECT_FALSE(takeHeldMotion(keyboard, 2016, held));
}

}  // namespace
