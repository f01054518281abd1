// test_sdl_keys.cpp -- SDL key events to the program's key codes, and the
// 15-key buffer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "sdl_events.h"

namespace {

// One key as typed: its key-down and, where the system makes one, its text.
struct Stroke {
    // The physical key, which alone decides keys such as the arrows, F1 and Enter; for the letter
    // cases it matters only together with the text that follows.
    SDL_Scancode scancode;
    // Modifier state at the key-down, Num Lock included. The text event is built from the text
    // alone, so what a shortcut does to its text has to be remembered from here.
    Uint16 mod;
    const char* text;  // null: no text event
};

// One row of the tables below: a stroke fed to an empty keyboard, and the two results it must
// have, the queued bytes and the window action.
struct KeyCase {
    // Becomes part of the googletest name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    Stroke stroke;
    // An extended key gives two numbers, 0 and its scan code, so Up is {0, 72}; an empty list
    // means that the stroke must queue nothing.
    std::vector<int> bytes;  // what readKey would return, in order
    WindowAction action;
};

// Feed a stroke; the window action of its key-down.
WindowAction type(KeyboardState& keyboard, const Stroke& stroke)
{
    // The key-down goes first, as SDL sends it: the keyboard state takes the modifiers from it and
    // judges the text that comes next by them.
    const WindowAction action = translateKeyEvent(keyDownEvent(stroke.scancode, stroke.mod), keyboard);
    if (stroke.text != nullptr) {
        // Text can only queue characters. A window action from it would be lost, since only the
        // key-down's action is returned, so it is checked here.
        EXPECT_EQ(translateKeyEvent(textEvent(stroke.text), keyboard), WindowAction::None);
    }
    return action;
}

// The bytes readKey would give for the buffered keys.
std::vector<int> drain(KeyboardState& keyboard)
{
    // Draining empties the buffer, so a test that calls this twice sees only the keys queued since
    // the first call. It reads whole entries and leaves scanPending alone.
    std::vector<int> bytes;
    QueuedKey key;
    while (popKey(keyboard, key)) {
        bytes.push_back(key.code);
        // Code 0 marks an extended key, whose identity is in the scan code: the single entry {0,
        // 72} becomes the two numbers 0 and 72.
        if (key.code == 0)
            bytes.push_back(key.scan);
    }
    return bytes;
}

constexpr Uint16 NONE = KMOD_NONE;
// Num Lock travels in the modifier bits, so the same keypad scancode can be tested as a movement
// key and as a digit.
constexpr Uint16 NUM = KMOD_NUM;

// Both results are compared exactly, so a key handled twice fails too: keypad 8 with Num Lock on
// must give {'8'}, and not {0, 72, '8'} from the key-down and the text together.
const KeyCase keyCases[] = {
    {"Enter", {SDL_SCANCODE_RETURN, NONE, nullptr}, {13}, WindowAction::None},
    {"KeypadEnter", {SDL_SCANCODE_KP_ENTER, NUM, nullptr}, {13}, WindowAction::None},
    {"Esc", {SDL_SCANCODE_ESCAPE, NONE, nullptr}, {27}, WindowAction::None},
    {"Backspace", {SDL_SCANCODE_BACKSPACE, NONE, nullptr}, {8}, WindowAction::None},
    {"Tab", {SDL_SCANCODE_TAB, NONE, nullptr}, {9}, WindowAction::None},
    {"Space", {SDL_SCANCODE_SPACE, NONE, " "}, {32}, WindowAction::None},
    {"Up", {SDL_SCANCODE_UP, NONE, nullptr}, {0, 72}, WindowAction::None},
    {"Down", {SDL_SCANCODE_DOWN, NONE, nullptr}, {0, 80}, WindowAction::None},
    {"Left", {SDL_SCANCODE_LEFT, NONE, nullptr}, {0, 75}, WindowAction::None},
    {"Right", {SDL_SCANCODE_RIGHT, NONE, nullptr}, {0, 77}, WindowAction::None},
    {"Home", {SDL_SCANCODE_HOME, NONE, nullptr}, {0, 71}, WindowAction::None},
    {"End", {SDL_SCANCODE_END, NONE, nullptr}, {0, 79}, WindowAction::None},
    {"PageUp", {SDL_SCANCODE_PAGEUP, NONE, nullptr}, {0, 73}, WindowAction::None},
    {"PageDown", {SDL_SCANCODE_PAGEDOWN, NONE, nullptr}, {0, 81}, WindowAction::None},
    {"Insert", {SDL_SCANCODE_INSERT, NONE, nullptr}, {0, 82}, WindowAction::None},
    {"Delete", {SDL_SCANCODE_DELETE, NONE, nullptr}, {0, 83}, WindowAction::None},
    {"F1", {SDL_SCANCODE_F1, NONE, nullptr}, {0, 59}, WindowAction::None},
    {"F5", {SDL_SCANCODE_F5, NONE, nullptr}, {0, 63}, WindowAction::None},
    {"F10", {SDL_SCANCODE_F10, NONE, nullptr}, {0, 68}, WindowAction::None},
    // Num Lock off: the keypad moves; on: its digits come as text.
    {"Keypad8WithoutNumLock", {SDL_SCANCODE_KP_8, NONE, nullptr}, {0, 72}, WindowAction::None},
    {"Keypad3WithoutNumLock", {SDL_SCANCODE_KP_3, NONE, nullptr}, {0, 81}, WindowAction::None},
    {"Keypad8WithNumLock", {SDL_SCANCODE_KP_8, NUM, "8"}, {'8'}, WindowAction::None},
    // Printable characters come from the text, never also from the key.
    {"PlusFromShiftEquals", {SDL_SCANCODE_EQUALS, KMOD_LSHIFT, "+"}, {'+'}, WindowAction::None},
    {"PlusFromKeypad", {SDL_SCANCODE_KP_PLUS, NUM, "+"}, {'+'}, WindowAction::None},
    {"MinusFromKeypad", {SDL_SCANCODE_KP_MINUS, NONE, "-"}, {'-'}, WindowAction::None},
    {"LetterKeyWithoutText", {SDL_SCANCODE_L, NONE, nullptr}, {}, WindowAction::None},
    {"LetterFromText", {SDL_SCANCODE_L, NONE, "l"}, {'l'}, WindowAction::None},
    {"CapitalFromText", {SDL_SCANCODE_L, KMOD_RSHIFT, "L"}, {'L'}, WindowAction::None},
    // Shortcuts carry no text to the program.
    {"LeftAltL", {SDL_SCANCODE_L, KMOD_LALT, "l"}, {}, WindowAction::None},
    {"LeftCtrlL", {SDL_SCANCODE_L, KMOD_LCTRL, "l"}, {}, WindowAction::None},
    {"RightCtrlL", {SDL_SCANCODE_L, KMOD_RCTRL, "l"}, {}, WindowAction::None},
    {"SystemKeyL", {SDL_SCANCODE_L, KMOD_LGUI, "l"}, {}, WindowAction::None},
    // AltGr: right Alt on X11 (or the mode key), left Ctrl + right Alt on Windows.
    {"AltGrQ", {SDL_SCANCODE_Q, KMOD_RALT, "@"}, {'@'}, WindowAction::None},
    {"AltGrAsModeKey", {SDL_SCANCODE_Q, KMOD_MODE, "@"}, {'@'}, WindowAction::None},
    {"AltGrAsCtrlAlt", {SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, "@"}, {'@'}, WindowAction::None},
    {"NonAsciiText", {SDL_SCANCODE_E, NONE, "\xC3\xA9"}, {}, WindowAction::None},
    {"DeleteCharacterText", {SDL_SCANCODE_E, NONE, "\x7F"}, {}, WindowAction::None},
    // The window's own keys never reach the program.
    {"AltEnter", {SDL_SCANCODE_RETURN, KMOD_LALT, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"RightAltEnter", {SDL_SCANCODE_RETURN, KMOD_RALT, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"AltKeypadEnter", {SDL_SCANCODE_KP_ENTER, KMOD_LALT, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"F11", {SDL_SCANCODE_F11, NONE, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"F12", {SDL_SCANCODE_F12, NONE, nullptr}, {}, WindowAction::ToggleAspect},
    {"ShiftF12", {SDL_SCANCODE_F12, KMOD_LSHIFT, nullptr}, {}, WindowAction::ToggleFilter},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failure would show the parameter as raw bytes instead of the case's name.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty on purpose: it only carries the parameter, so that both tables can run through the one
// test body.
class KeyMapping : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapping, GivesTheProgramsCodes)
{
    const KeyCase& c = GetParam();
    // A new keyboard for each case, so no key or modifier is carried over from the row before.
    KeyboardState keyboard;
    EXPECT_EQ(type(keyboard, c.stroke), c.action);
    // Comes after the stroke has been typed, and also proves the negative cases: for Alt+Enter the
    // list must be empty, or the program would see a 13 as well as the window changing.
    EXPECT_EQ(drain(keyboard), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyMapping, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// Every keypad key with Num Lock on and off, F1 to F12 and both Enter keys,
// as the system sends them: with Num Lock on a digit key also brings its
// text, with it off none; the operators always bring theirs.
const KeyCase completeCases[] = {
    {"Keypad0Off", {SDL_SCANCODE_KP_0, NONE, nullptr}, {0, 82}, WindowAction::None},
    {"Keypad1Off", {SDL_SCANCODE_KP_1, NONE, nullptr}, {0, 79}, WindowAction::None},
    {"Keypad2Off", {SDL_SCANCODE_KP_2, NONE, nullptr}, {0, 80}, WindowAction::None},
    {"Keypad3Off", {SDL_SCANCODE_KP_3, NONE, nullptr}, {0, 81}, WindowAction::None},
    {"Keypad4Off", {SDL_SCANCODE_KP_4, NONE, nullptr}, {0, 75}, WindowAction::None},
    {"Keypad5Off", {SDL_SCANCODE_KP_5, NONE, nullptr}, {}, WindowAction::None},
    {"Keypad6Off", {SDL_SCANCODE_KP_6, NONE, nullptr}, {0, 77}, WindowAction::None},
    {"Keypad7Off", {SDL_SCANCODE_KP_7, NONE, nullptr}, {0, 71}, WindowAction::None},
    {"Keypad8Off", {SDL_SCANCODE_KP_8, NONE, nullptr}, {0, 72}, WindowAction::None},
    {"Keypad9Off", {SDL_SCANCODE_KP_9, NONE, nullptr}, {0, 73}, WindowAction::None},
    {"KeypadPeriodOff", {SDL_SCANCODE_KP_PERIOD, NONE, nullptr}, {0, 83}, WindowAction::None},
    {"KeypadEnterOff", {SDL_SCANCODE_KP_ENTER, NONE, nullptr}, {13}, WindowAction::None},
    {"KeypadPlusOff", {SDL_SCANCODE_KP_PLUS, NONE, "+"}, {'+'}, WindowAction::None},
    {"KeypadMinusOff", {SDL_SCANCODE_KP_MINUS, NONE, "-"}, {'-'}, WindowAction::None},
    {"KeypadMultiplyOff", {SDL_SCANCODE_KP_MULTIPLY, NONE, "*"}, {'*'}, WindowAction::None},
    {"KeypadDivideOff", {SDL_SCANCODE_KP_DIVIDE, NONE, "/"}, {'/'}, WindowAction::None},
    {"Keypad0On", {SDL_SCANCODE_KP_0, NUM, "0"}, {'0'}, WindowAction::None},
    {"Keypad1On", {SDL_SCANCODE_KP_1, NUM, "1"}, {'1'}, WindowAction::None},
    {"Keypad2On", {SDL_SCANCODE_KP_2, NUM, "2"}, {'2'}, WindowAction::None},
    {"Keypad3On", {SDL_SCANCODE_KP_3, NUM, "3"}, {'3'}, WindowAction::None},
    {"Keypad4On", {SDL_SCANCODE_KP_4, NUM, "4"}, {'4'}, WindowAction::None},
    {"Keypad5On", {SDL_SCANCODE_KP_5, NUM, "5"}, {'5'}, WindowAction::None},
    {"Keypad6On", {SDL_SCANCODE_KP_6, NUM, "6"}, {'6'}, WindowAction::None},
    {"Keypad7On", {SDL_SCANCODE_KP_7, NUM, "7"}, {'7'}, WindowAction::None},
    {"Keypad8On", {SDL_SCANCODE_KP_8, NUM, "8"}, {'8'}, WindowAction::None},
    {"Keypad9On", {SDL_SCANCODE_KP_9, NUM, "9"}, {'9'}, WindowAction::None},
    {"KeypadPeriodOn", {SDL_SCANCODE_KP_PERIOD, NUM, "."}, {'.'}, WindowAction::None},
    {"KeypadEnterOn", {SDL_SCANCODE_KP_ENTER, NUM, nullptr}, {13}, WindowAction::None},
    {"KeypadPlusOn", {SDL_SCANCODE_KP_PLUS, NUM, "+"}, {'+'}, WindowAction::None},
    {"KeypadMinusOn", {SDL_SCANCODE_KP_MINUS, NUM, "-"}, {'-'}, WindowAction::None},
    {"KeypadMultiplyOn", {SDL_SCANCODE_KP_MULTIPLY, NUM, "*"}, {'*'}, WindowAction::None},
    {"KeypadDivideOn", {SDL_SCANCODE_KP_DIVIDE, NUM, "/"}, {'/'}, WindowAction::None},
    {"F1", {SDL_SCANCODE_F1, NONE, nullptr}, {0, 59}, WindowAction::None},
    {"F2", {SDL_SCANCODE_F2, NONE, nullptr}, {0, 60}, WindowAction::None},
    {"F3", {SDL_SCANCODE_F3, NONE, nullptr}, {0, 61}, WindowAction::None},
    {"F4", {SDL_SCANCODE_F4, NONE, nullptr}, {0, 62}, WindowAction::None},
    {"F5", {SDL_SCANCODE_F5, NONE, nullptr}, {0, 63}, WindowAction::None},
    {"F6", {SDL_SCANCODE_F6, NONE, nullptr}, {0, 64}, WindowAction::None},
    {"F7", {SDL_SCANCODE_F7, NONE, nullptr}, {0, 65}, WindowAction::None},
    {"F8", {SDL_SCANCODE_F8, NONE, nullptr}, {0, 66}, WindowAction::None},
    {"F9", {SDL_SCANCODE_F9, NONE, nullptr}, {0, 67}, WindowAction::None},
    {"F10", {SDL_SCANCODE_F10, NONE, nullptr}, {0, 68}, WindowAction::None},
    {"F11", {SDL_SCANCODE_F11, NONE, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"F12", {SDL_SCANCODE_F12, NONE, nullptr}, {}, WindowAction::ToggleAspect},
    {"Enter", {SDL_SCANCODE_RETURN, NONE, nullptr}, {13}, WindowAction::None},
    {"KeypadEnter", {SDL_SCANCODE_KP_ENTER, NONE, nullptr}, {13}, WindowAction::None},
    {"AltEnter", {SDL_SCANCODE_RETURN, KMOD_LALT, nullptr}, {}, WindowAction::ToggleFullscreen},
    {"AltKeypadEnter", {SDL_SCANCODE_KP_ENTER, KMOD_LALT, nullptr}, {}, WindowAction::ToggleFullscreen},
};

// The prefix keeps this run's names apart from the first one's, so rows such as F1 and Enter may
// appear in both tables under the same name.
INSTANTIATE_TEST_SUITE_P(CompleteTable, KeyMapping, ::testing::ValuesIn(completeCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(KeyText, EveryPrintableCharacterOfAMultiCharacterTextIsKept)
{
    KeyboardState keyboard;
    // No key-down comes before this text, so a fresh keyboard must accept it as unmodified. Space
    // (32) and tilde (126) are the two ends of printable ASCII, which catches a range test that is
    // off by one.
    translateKeyEvent(textEvent("a+ ~"), keyboard);
    EXPECT_EQ(drain(keyboard), (std::vector<int>{'a', '+', ' ', '~'}));
}

TEST(KeyText, ShortcutModifiersApplyOnlyToTheTextOfTheirOwnKey)
{
    KeyboardState keyboard;
    // This text must be dropped because Left Alt was down at its key-down.
    type(keyboard, {SDL_SCANCODE_L, KMOD_LALT, "l"});
    type(keyboard, {SDL_SCANCODE_L, KMOD_NONE, "l"});
    // Exactly one letter is right: two would mean that Alt was ignored, none that it still applied
    // after the second key-down had come without it.
    EXPECT_EQ(drain(keyboard), (std::vector<int>{'l'}));
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsTheRest)
{
    KeyboardState keyboard;
    // The temporary string lives until the end of the full expression, so the pointer kept in the
    // Stroke stays valid throughout the call. The scancode can stay the same because the letters
    // come from the text.
    for (int i = 0; i < 20; ++i)
        type(keyboard, {SDL_SCANCODE_A, KMOD_NONE, std::string(1, static_cast<char>('a' + i)).c_str()});
    // The oldest keys are the ones kept: of 'a' to 't', the first fifteen, 'a' to 'o', remain and
    // 'p' to 't' are lost.
    std::vector<int> expected;
    for (int i = 0; i < KEY_QUEUE_SIZE; ++i)
        expected.push_back('a' + i);
    EXPECT_EQ(drain(keyboard), expected);
}

TEST(KeyBuffer, AnExtendedKeyTakesOneEntry)
{
    KeyboardState keyboard;
    // One press more than the buffer holds, so the count has to stop at the limit.
    for (int i = 0; i < 16; ++i)
        type(keyboard, {SDL_SCANCODE_UP, KMOD_NONE, nullptr});
    // The count is in entries, not in bytes read: the full buffer here would read out as twice as
    // many numbers, a 0 and a 72 for each key.
    EXPECT_EQ(keyboard.count, KEY_QUEUE_SIZE);
}

TEST(KeyBuffer, TakesKeysAgainOnceRead)
{
    KeyboardState keyboard;
    for (int i = 0; i < KEY_QUEUE_SIZE; ++i)
        ASSERT_TRUE(pushKey(keyboard, {'x', 0}));
    // A push to a full buffer reports failure and must leave the contents as they were; the 'y'
    // may not replace anything.
    EXPECT_FALSE(pushKey(keyboard, {'y', 0}));
    QueuedKey key;
    // Taking one key frees exactly one place, which the 'z' then fills.
    ASSERT_TRUE(popKey(keyboard, key));
    EXPECT_TRUE(pushKey(keyboard, {'z', 0}));
    std::vector<int> bytes = drain(keyboard);
    // Stops the test on a wrong size, because back() on an empty vector is undefined. The expected
    // contents are the remaining 'x' keys followed by 'z'.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(KEY_QUEUE_SIZE));
    EXPECT_EQ(bytes.back(), 'z');
}

TEST(KeyBuffer, ClearingForgetsAPendingScanCode)
{
    KeyboardState keyboard;
    pushKey(keyboard, {'x', 0});
    // Set by hand to the state between the two reads of an extended key: the 0 has been handed out
    // and the 72 is still owed.
    keyboard.scanPending = true;
    keyboard.pendingScan = 72;
    clearKeys(keyboard);
    EXPECT_EQ(keyboard.count, 0);
    // The queue count alone does not show this half-read key. If the flag survived, a stale scan
    // code could follow the clearing. The value in pendingScan no longer matters once the flag is
    // down.
    EXPECT_FALSE(keyboard.scanPending);
}

}  // namespace

namespace {

// Builds a press, repeat or release with a chosen time stamp in milliseconds, so the timing tests
// need no real waiting and give the same result on any machine.
SDL_Event motionEvent(Uint32 type, SDL_Scancode scancode, Uint32 timestamp, bool repeat)
{
    SDL_Event event = keyDownEvent(scancode);
    // The key-down serves as a template; type and state are both overwritten so that they agree,
    // as they do in events from SDL.
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.timestamp = timestamp;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

}  // namespace

// A key held in flight moves by time, by the events' time stamps: its first
// press is the tap, its repeats queue nothing, the time beyond a tap is
// counted up to the release, and the take after the one that follows the
// release finds nothing, whatever the repeat rate: the motion ends with the
// frame after the release. Outside the flight a repeat is a key as ever.
TEST(SdlKeys, AHeldFlightKeyMovesByTimeAndStopsAtItsRelease)
{
    KeyboardState keyboard;
    // Turns on the flight's handling, in which repeats are not queued and held time is counted
    // instead.
    countHeldMotion(keyboard, true);
    // Filled by each take with the milliseconds since the one before, not a running total. Index 0
    // is Up and index 3 is Right.
    std::array<std::int32_t, MOTION_KEYS> held{};
    translateKeyEvent(motionEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, 1000, false), keyboard);
    EXPECT_EQ(drain(keyboard), (std::vector<int>{0, 72})) << "the tap";
    // True although the count is still 0: the key is down, so the motion is not over. Only 100 ms
    // have passed of the 250 that belong to the tap.
    EXPECT_TRUE(takeHeldMotion(keyboard, 1100, held));
    EXPECT_EQ(held[0], 0) << "within a tap's time nothing is counted";
    // Sixteen repeats, stamped up to 1700 and so later than the next take at 1600. Neither their
    // number nor their stamps may change the time counted.
    for (Uint32 t = 1250; t <= 1700; t += 30)  // the system's repeats, queued up
        translateKeyEvent(motionEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, t, true), keyboard);
    translateKeyEvent(motionEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, 1400, false), keyboard);
    EXPECT_EQ(drain(keyboard), (std::vector<int>{0, 77})) << "no repeats; Right's own tap";
    // Up's counting starts at 1000 + 250 = 1250, which leaves 350 by now. Right, pressed at 1400,
    // has its own tap time and starts at 1650.
    EXPECT_TRUE(takeHeldMotion(keyboard, 1600, held));
    EXPECT_EQ(held[0], 350);  // 1250..1600
    EXPECT_EQ(held[3], 0);    // Right from 1650 on
    translateKeyEvent(motionEvent(SDL_KEYUP, SDL_SCANCODE_UP, 1620, false), keyboard);
    translateKeyEvent(motionEvent(SDL_KEYUP, SDL_SCANCODE_RIGHT, 1660, false), keyboard);
    // Both keys are already up, yet this take is true, because time from before the releases is
    // still to be handed over: 1600 to 1620 for Up, 1650 to 1660 for Right.
    EXPECT_TRUE(takeHeldMotion(keyboard, 1700, held));
    EXPECT_EQ(held[0], 20) << "up to the release only";
    EXPECT_EQ(held[3], 10);
    EXPECT_FALSE(takeHeldMotion(keyboard, 1716, held)) << "the next frame: nothing held, nothing moves";
    // The array is cleared even when the take returns false, so the 20 and 10 from the last take
    // cannot move anything again.
    EXPECT_EQ(held, (std::array<std::int32_t, MOTION_KEYS>{}));

    // The same keyboard goes on out of flight, which also shows that nothing of the earlier motion
    // is left behind.
    countHeldMotion(keyboard, false);
    translateKeyEvent(motionEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, 2000, false), keyboard);
    translateKeyEvent(motionEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, 2300, true), keyboard);
    EXPECT_EQ(drain(keyboard), (std::vector<int>{0, 72, 0, 72})) << "out of flight, repeats are keys";
    // Up has been down for 400 ms, well beyond a tap, but no held time is counted while the
    // flight's handling is off.
    EXPECT_FALSE(takeHeldMotion(keyboard, 2400, held));
}
