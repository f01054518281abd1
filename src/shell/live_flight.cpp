// live_flight.cpp -- the hold on a finished render and live flight from it:
// the eye moved and turned a step at a time by keys, every move drawn at
// once and whole by the free camera, then kept with Enter or dropped with Esc.
#include "shell/live_flight.h"

#include <array>
#include <string>

#include "picture/picture_file.h"
#include "platform/platform.h"
#include "render/flight.h"
#include "render/free_camera.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/flight_crew.h"

namespace {

// A tap climbs or sinks 5 levels, turns 5 degrees, moves one cell (eight
// when fast) along the heading or across it.
constexpr std::int32_t LEVEL_STEP = 5 * CAMERA_CELL;
constexpr std::int32_t TURN_STEP = HEADING_TURN / 72;
constexpr std::int32_t FAST_CELLS = 8;

// Page Up and Page Down, as the BIOS numbered them.
constexpr std::uint8_t SCAN_PAGE_UP = 73;
constexpr std::uint8_t SCAN_PAGE_DOWN = 81;

// One cell along a unit direction's part, in CAMERA_CELL parts, to the
// nearest: the same whole step out and back, so a move undone by its
// opposite leaves the eye exactly where it was.
std::int32_t cellPart(std::int64_t part)
{
    return static_cast<std::int32_t>((part * CAMERA_CELL + TURN_UNIT / 2) >> 20);
}
static_assert(TURN_UNIT == 1 << 20);

struct Flight {
    Camera camera;  // the newest frame's
    Camera shown;   // the frame on the screen's
    bool fast = false;
};

// The eye within the panel's bounds: column and row 5..507, level 5..300.
bool withinBounds(const Camera& camera)
{
    const auto within = [](std::int32_t v, int low, int high) {
        return v >= low * CAMERA_CELL && v <= high * CAMERA_CELL;
    };
    return within(camera.x, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX) &&
           within(camera.y, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX) &&
           within(camera.level, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX);
}

// The move a key of the flight asks for; false when it asks for none or
// when the move would take the eye out of its bounds (then nothing moves).
bool moveEye(Flight& flight, bool extended, std::uint8_t key)
{
    Camera moved = flight.camera;
    const ViewTurn turn = viewTurn(moved.heading);
    const std::int32_t cells = flight.fast ? FAST_CELLS : 1;
    // Forward is (sin, cos) on the map (column, row), the right (cos, -sin).
    const std::int32_t forwardX = cellPart(turn.sin) * cells;
    const std::int32_t forwardY = cellPart(turn.cos) * cells;
    int along = 0;   // cells forward
    int across = 0;  // cells to the right
    if (!extended) {
        if (key == '+')
            moved.level += LEVEL_STEP;
        else if (key == '-')
            moved.level -= LEVEL_STEP;
        else if (key == ',' || key == '<')
            across = -1;
        else if (key == '.' || key == '>')
            across = 1;
        else if (key == 'F' || key == 'f') {
            flight.fast = !flight.fast;
            return true;
        } else if (key == 'R' || key == 'r') {
            toggleFrameRate();
            return false;
        } else
            return false;
    } else {
        switch (key) {
            case SCAN_UP:
                along = 1;
                break;
            case SCAN_DOWN:
                along = -1;
                break;
            case SCAN_RIGHT:
                moved.heading = wrapHeading(moved.heading + TURN_STEP);
                break;
            case SCAN_LEFT:
                moved.heading = wrapHeading(moved.heading - TURN_STEP);
                break;
            case SCAN_PAGE_UP:
                moved.level += LEVEL_STEP;
                break;
            case SCAN_PAGE_DOWN:
                moved.level -= LEVEL_STEP;
                break;
            default:
                return false;
        }
    }
    // The right is the forward step turned a quarter clockwise: (fy, -fx).
    moved.x += along * forwardX + across * forwardY;
    moved.y += along * forwardY - across * forwardX;
    if (!withinBounds(moved))
        return false;
    flight.camera = moved;
    return true;
}

// A held key's rates: cells, hundredths of a degree and levels a second.
constexpr std::int64_t GLIDE_CELLS = 12;
constexpr std::int64_t GLIDE_TURN = 45 * HEADING_TURN / 360;
constexpr std::int64_t GLIDE_LEVELS = 50;

// The motion of keys held for `held` milliseconds (Up, Down, Left, Right,
// Page Up, Page Down), by time; false when it would take the eye out of its
// bounds (then nothing moves) or nothing moves.
bool glideEye(Flight& flight, const std::array<std::int32_t, HELD_MOTION_KEYS>& held)
{
    Camera moved = flight.camera;
    const std::int64_t along = held[0] - held[1];
    const std::int64_t turning = held[3] - held[2];
    const std::int64_t climb = held[4] - held[5];
    const ViewTurn turn = viewTurn(moved.heading);
    const std::int64_t cells = GLIDE_CELLS * (flight.fast ? FAST_CELLS : 1);
    // Forward is (sin, cos) on the map.
    moved.x += static_cast<std::int32_t>(turn.sin * along * cells * CAMERA_CELL / (1000 * TURN_UNIT));
    moved.y += static_cast<std::int32_t>(turn.cos * along * cells * CAMERA_CELL / (1000 * TURN_UNIT));
    moved.heading = wrapHeading(moved.heading + turning * GLIDE_TURN / 1000);
    moved.level += static_cast<std::int32_t>(climb * GLIDE_LEVELS * CAMERA_CELL / 1000);
    if (!withinBounds(moved))
        return false;
    const bool changed = moved.x != flight.camera.x || moved.y != flight.camera.y ||
                         moved.level != flight.camera.level || moved.heading != flight.camera.heading;
    flight.camera = moved;
    return changed;
}

// The settings' eye: the camera's to the nearest whole cell and level, as
// the panel takes it.
void placeEye(Scene& scene, const Camera& camera)
{
    scene.settings.eyeX = nearestWhole(camera.x);
    scene.settings.eyeY = nearestWhole(camera.y);
    scene.settings.eyeLevel = nearestWhole(camera.level);
}

// The eye of the frame shown as the panel shows it (the level above the
// sea's floor: the water level and the eye level), and the heading in whole
// degrees.
void showEyeInTitle(Scene& scene, const Flight& flight)
{
    const SceneSettingsRecord& s = scene.settings;
    setTitleNote("flying: eye X " + std::to_string(s.eyeX) + ", Y " + std::to_string(s.eyeY) + ", level " +
                 std::to_string(s.waterLevel + s.eyeLevel) + ", heading " +
                 std::to_string(flight.shown.heading * 360 / HEADING_TURN) + (flight.fast ? ", fast" : ""));
}

// A frame is on the screen: the picture as shown is what Enter keeps.
void showFrame(Scene& scene, Flight& flight, const Camera& camera, RemakeRecord& remake)
{
    flight.shown = camera;
    placeEye(scene, camera);
    remakeEyeMoved(remake, scene.settings, camera);
    presentFrame();
    showEyeInTitle(scene, flight);
}

// While motion keys are held: each frame moves the eye by the time held
// since the frame before (`held` the first's), drawn beside while the ones
// before are shown. Returns once nothing is held, or a key waits, and every
// frame is shown.
void glide(Scene& scene, Flight& flight, FlightCrew& crew, std::array<std::int32_t, HELD_MOTION_KEYS> held,
           std::uint32_t startState, RemakeRecord& remake)
{
    bool taken = true;  // held has the first motion already
    const auto next = [&](Camera& camera) {
        if (!taken && (keyPressed() || quitRequested() || !heldMotion(held)))
            return NextFrame::end;
        taken = false;
        if (!glideEye(flight, held))
            return NextFrame::none;  // held against a bound
        placeEye(scene, flight.camera);
        camera = flight.camera;
        return NextFrame::draw;
    };
    flyFrames(crew, scene, startState, next,
              [&](const Camera& camera) { showFrame(scene, flight, camera, remake); });
}

// One flight, from the held picture to Enter, Esc or the user's quit.
void fly(Scene& scene, std::uint32_t startState, RemakeRecord& remake)
{
    // Esc puts these back; nothing is saved while flying, so the picture
    // file is as it was.
    const SceneSettingsRecord settings = scene.settings;
    const std::uint32_t state = scene.randomState;
    const auto picture = scene.screen;
    Flight flight{cameraOf(scene.settings), cameraOf(scene.settings)};
    showEyeInTitle(scene, flight);
    // In a window a held key moves by time: each frame takes the time held
    // since the one before, so the motion ends with the frame after the
    // release. Its frames are drawn by a crew made at the first hold.
    holdMotionKeys(true);
    FlightCrewPtr crew;
    for (;;) {
        std::array<std::int32_t, HELD_MOTION_KEYS> held{};
        if (!keyPressed() && !quitRequested() && heldMotion(held)) {
            if (crew == nullptr)
                crew = makeFlightCrew(scene, flightWorkers());
            glide(scene, flight, *crew, held, startState, remake);
            continue;
        }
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
            remakeEyeMoved(remake, scene.settings, cameraOf(scene.settings));
            break;
        }
        const Camera before = flight.camera;
        if (!moveEye(flight, extended, key))
            continue;
        if (flight.camera.x != before.x || flight.camera.y != before.y ||
            flight.camera.level != before.level || flight.camera.heading != before.heading) {
            placeEye(scene, flight.camera);
            drawFlightFrame(scene, flight.camera, startState);
            showFrame(scene, flight, flight.camera, remake);
        } else {
            showEyeInTitle(scene, flight);  // fast or not
        }
    }
    holdMotionKeys(false);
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
