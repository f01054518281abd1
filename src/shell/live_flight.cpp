// live_flight.cpp -- the hold on a finished render and live flight from it:
// the eye moved a step at a time by keys, every move drawn at once and
// whole, then kept with Enter or dropped with Esc.
#include "shell/live_flight.h"

#include <string>

#include "picture/picture_file.h"
#include "platform/platform.h"
#include "render/flight.h"
#include "scene/random_source.h"
#include "scene/scene.h"

namespace {

// A step of the eye level; the eye's column and row move one at a time.
constexpr std::int16_t LEVEL_STEP = 5;

// Page Up and Page Down, as the BIOS numbered them.
constexpr std::uint8_t SCAN_PAGE_UP = 73;
constexpr std::uint8_t SCAN_PAGE_DOWN = 81;

// Move `value` by `delta` within low..high; a move past a bound stops at it.
bool stepWithin(std::int16_t& value, int delta, int low, int high)
{
    const int moved = value + delta < low ? low : value + delta > high ? high : value + delta;
    if (moved == value)
        return false;
    value = static_cast<std::int16_t>(moved);
    return true;
}

// The eye's move asked for by a key of the flight; false when the key asks
// for none or the eye is at the bound that way.
bool moveEye(Scene& scene, bool extended, std::uint8_t key)
{
    SceneSettingsRecord& s = scene.settings;
    if (!extended) {
        if (key == '+')
            return stepWithin(s.eyeLevel, LEVEL_STEP, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX);
        if (key == '-')
            return stepWithin(s.eyeLevel, -LEVEL_STEP, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX);
        return false;
    }
    switch (key) {
        case SCAN_UP:
            return stepWithin(s.eyeY, 1, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX);
        case SCAN_DOWN:
            return stepWithin(s.eyeY, -1, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX);
        case SCAN_RIGHT:
            return stepWithin(s.eyeX, 1, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX);
        case SCAN_LEFT:
            return stepWithin(s.eyeX, -1, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX);
        case SCAN_PAGE_UP:
            return stepWithin(s.eyeLevel, LEVEL_STEP, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX);
        case SCAN_PAGE_DOWN:
            return stepWithin(s.eyeLevel, -LEVEL_STEP, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX);
        default:
            return false;
    }
}

void showEyeInTitle(Scene& scene)
{
    const SceneSettingsRecord& s = scene.settings;
    setTitleNote("flying: eye X " + std::to_string(s.eyeX) + ", Y " + std::to_string(s.eyeY) + ", level " +
                 std::to_string(s.eyeLevel));
}

// One flight, from the held picture to Enter, Esc or the user's quit.
void fly(Scene& scene, std::uint32_t startState, RemakeRecord& remake)
{
    // Esc puts these back; nothing is saved while flying, so the picture
    // file is as it was.
    const SceneSettingsRecord settings = scene.settings;
    const std::uint32_t state = scene.randomState;
    const auto picture = scene.screen;
    showEyeInTitle(scene);
    for (;;) {
        const std::uint8_t first = readKey();
        if (quitRequested())
            break;  // ends as Quit does: nothing saved
        const bool extended = first == KEY_EXTENDED;
        const std::uint8_t key = extended ? readKey() : first;
        if (!extended && key == KEY_ENTER) {
            // As a render would leave it: that frame's state and its file.
            savePicture(scene);
            break;
        }
        if (!extended && key == KEY_ESC) {
            scene.settings = settings;
            scene.randomState = state;
            scene.screen = picture;
            remakeEyeMoved(remake, scene.settings);
            break;
        }
        if (moveEye(scene, extended, key)) {
            drawFlightFrame(scene, startState);
            remakeEyeMoved(remake, scene.settings);
            presentFrame();
            showEyeInTitle(scene);
        }
    }
    setTitleNote("");
}

}  // namespace

void holdPicture(Scene& scene, std::uint32_t startState, RemakeRecord& remake)
{
    for (;;) {
        const std::uint8_t key = readKey();
        if (key == KEY_EXTENDED) {
            readKey();
            return;
        }
        if ((key != 'F' && key != 'f') || quitRequested())
            return;
        fly(scene, startState, remake);
        if (quitRequested())
            return;
    }
}
