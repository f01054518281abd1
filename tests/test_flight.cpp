// Live flight from a held render, through quarvel-headless key scripts and
// in the process: out and back gives the start's screen byte for byte, the
// bounds hold, Enter keeps the view and saves it, Esc puts back settings,
// picture file, random state and the held picture, other keys still end the
// hold, and quitting in flight saves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "headless_run.h"
#include "panel_screen.h"
#include "platform/headless/headless.h"
#include "render/flight.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "shell/menu_loop.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

const std::string PAGE_UP{'\0', 'I'};    // scan code 73
const std::string PAGE_DOWN{'\0', 'Q'};  // scan code 81
const std::string FLY{"F"};

// From the menu's first row: the mode cycle stepped `modeSteps` times (0
// quick view, 1 polygon, 2 full detail), `eye` keys on the panel's rows
// (the cursor left on row 5), then Create Map, "P" and Render LandScape:
// the finished picture is held.
std::string heldRender(int modeSteps, const std::string& eye = "")
{
    std::string keys = repeatKey(DOWN, 3) + repeatKey(ENTER, modeSteps) + eye;
    keys += repeatKey(DOWN, 12) + ENTER + "P" + DOWN + ENTER;
    return keys;
}

// Eye keys for the panel, from row 5 and back to it: `ups` Enters on the
// Eye Pos Y row (5 rows each).
std::string eyeRowSteps(int ups)
{
    return repeatKey(DOWN, 10) + repeatKey(ENTER, ups) + repeatKey(UP, 10);
}

struct Result {
    std::vector<std::uint8_t> screen;   // the 64,000 screen bytes when the keys ran out
    std::vector<std::uint8_t> picture;  // QUARVEL.RAW
};

Result runKeys(const std::string& keys)
{
    const fs::path directory = freshDirectory();
    const auto run = runHeadless(directory, keys, {"--clock", "12:34:56.78", "--dump-screen", "screen.bin"});
    EXPECT_EQ(run.status, 3) << run.err;
    Result result{readBytes(directory / "screen.bin"), readBytes(directory / "QUARVEL.RAW")};
    if (result.screen.size() >= std::size_t{SCREEN_BYTES})
        result.screen.resize(SCREEN_BYTES);
    return result;
}

struct ModeCase {
    const char* name;
    int modeSteps;
};

void PrintTo(const ModeCase& mode, std::ostream* out)
{
    *out << mode.name;
}

const ModeCase MODES[] = {{"quick", 0}, {"polygon", 1}, {"full", 2}};

class FlightModes : public testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(FlightModes, OutAndBackGivesTheStartsScreen)
{
    const std::string held = heldRender(GetParam().modeSteps);
    const Result start = runKeys(held);
    ASSERT_EQ(start.screen.size(), std::size_t{SCREEN_BYTES});
    ASSERT_EQ(start.picture, start.screen);

    const std::string out = FLY + repeatKey(UP, 3) + repeatKey(RIGHT, 2) + PAGE_UP + "+";
    const std::string back = std::string("-") + PAGE_DOWN + repeatKey(LEFT, 2) + repeatKey(DOWN, 3);
    const Result away = runKeys(held + out);
    EXPECT_NE(away.screen, start.screen) << "the flight moved the view";
    EXPECT_EQ(away.picture, start.picture) << "flying saves nothing";
    const Result home = runKeys(held + out + back);
    EXPECT_EQ(home.screen, start.screen);
}

TEST_P(FlightModes, EnterKeepsTheViewAndSavesIt)
{
    const int mode = GetParam().modeSteps;
    // The panel's render at eye row 25 and the render after it.
    const std::string panel = heldRender(mode, eyeRowSteps(1));
    const Result first = runKeys(panel);
    const Result second = runKeys(panel + "X" + ENTER);

    // Flown there from row 20: the same picture, saved, held; the same
    // settings and random state for the next render.
    const std::string flown = heldRender(mode) + FLY + repeatKey(UP, 5) + ENTER;
    const Result kept = runKeys(flown);
    EXPECT_EQ(kept.picture, first.picture);
    EXPECT_EQ(kept.screen, first.picture) << "the hold goes on";
    const Result next = runKeys(flown + "X" + ENTER);
    EXPECT_EQ(next.picture, second.picture);
}

TEST_P(FlightModes, EscPutsEverythingBack)
{
    const int mode = GetParam().modeSteps;
    const std::string held = heldRender(mode);
    const Result start = runKeys(held);
    const Result again = runKeys(held + "X" + ENTER);

    const std::string flown = held + FLY + repeatKey(UP, 7) + PAGE_UP + repeatKey(LEFT, 4) + ESC;
    const Result back = runKeys(flown);
    EXPECT_EQ(back.screen, start.screen) << "the held picture of before";
    EXPECT_EQ(back.picture, start.picture);
    const Result next = runKeys(flown + "X" + ENTER);
    EXPECT_EQ(next.picture, again.picture) << "settings and random state as before";

    // After a kept flight, Esc on a second one keeps the first one's file.
    const std::string panel25 = heldRender(mode, eyeRowSteps(1));
    const Result at25 = runKeys(panel25);
    const Result twice = runKeys(held + FLY + repeatKey(UP, 5) + ENTER + "f" + repeatKey(UP, 5) + ESC);
    EXPECT_EQ(twice.picture, at25.picture);
    EXPECT_EQ(twice.screen, at25.picture);
}

// Out and back by taps at several headings, sliding and fast moves among
// them, gives the start byte for byte: headings are whole turn steps and a
// move's step is the same whole number of cell parts both ways.
TEST_P(FlightModes, OutAndBackByTapsAtAnyHeadingGivesTheStart)
{
    const std::string held = heldRender(GetParam().modeSteps);
    const Result start = runKeys(held);
    struct Trip {
        std::string out;
        std::string back;
    };
    const Trip trips[] = {
        {repeatKey(RIGHT, 7) + repeatKey(UP, 4) + "...", ",,," + repeatKey(DOWN, 4) + repeatKey(LEFT, 7)},
        {repeatKey(LEFT, 3) + "F" + repeatKey(UP, 2) + "F" + UP + PAGE_UP,
         PAGE_DOWN + DOWN + "F" + repeatKey(DOWN, 2) + "F" + repeatKey(RIGHT, 3)},
        {repeatKey(LEFT, 40), repeatKey(RIGHT, 40)},
    };
    for (const Trip& trip : trips) {
        const Result away = runKeys(held + FLY + trip.out);
        EXPECT_NE(away.screen, start.screen) << "the flight moved or turned the view";
        const Result home = runKeys(held + FLY + trip.out + trip.back);
        EXPECT_EQ(home.screen, start.screen);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FlightModes, testing::ValuesIn(MODES),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// An eye at one of its six bounds, set on the panel (from row 5 and back to
// it), the flight's keys that push past the bound and the key one step in
// (at heading 0 "." slides towards increasing columns, "," back).
struct BoundCase {
    const char* name;
    std::string eye;
    std::string push;
    std::string in;
};

void PrintTo(const BoundCase& bound, std::ostream* out)
{
    *out << bound.name;
}

// Row 14 is the eye's column, 15 its row (either wraps past its ends), 6
// its level.
const BoundCase BOUNDS[] = {
    {"column_507", repeatKey(DOWN, 9) + repeatKey(LEFT, 51) + repeatKey(UP, 9), ".", ","},
    {"column_5", repeatKey(DOWN, 9) + repeatKey(ENTER, 51) + repeatKey(UP, 9), ",", "."},
    {"row_507", repeatKey(DOWN, 10) + repeatKey(LEFT, 4) + repeatKey(UP, 10), UP, DOWN},
    {"row_5", repeatKey(DOWN, 10) + repeatKey(LEFT, 3) + repeatKey(UP, 10), DOWN, UP},
    {"level_300", DOWN + repeatKey(ENTER, 250) + UP, PAGE_UP + "+", "-"},
    {"level_5", DOWN + repeatKey(LEFT, 45) + UP, PAGE_DOWN + "-", "+"},
};

class FlightBounds : public testing::TestWithParam<BoundCase> {};

}  // namespace

TEST_P(FlightBounds, MovesPastABoundDoNothing)
{
    const BoundCase& bound = GetParam();
    const std::string held = heldRender(0, bound.eye);
    const Result start = runKeys(held);
    ASSERT_EQ(start.screen.size(), std::size_t{SCREEN_BYTES});
    ASSERT_EQ(start.picture, start.screen) << "the render is held";
    const Result pushed = runKeys(held + FLY + bound.push + bound.push + ENTER);
    EXPECT_EQ(pushed.screen, start.screen);
    EXPECT_EQ(pushed.picture, start.picture);
    // One step in and back out again is the start once more.
    const Result inAndOut = runKeys(held + FLY + bound.in + bound.push + bound.push);
    EXPECT_EQ(inAndOut.screen, start.screen);
}

TEST(FlightBounds, TurnedMovesPastABoundDoNothing)
{
    // Column 507, turned a quarter left: the map lies ahead, and back is
    // towards column 512, where a move does nothing, fast or not.
    const std::string held = heldRender(0, repeatKey(DOWN, 9) + repeatKey(LEFT, 51) + repeatKey(UP, 9));
    const std::string quarter = repeatKey(LEFT, 18);
    const Result turned = runKeys(held + FLY + quarter);
    EXPECT_EQ(runKeys(held + FLY + quarter + DOWN + "F" + DOWN).screen, turned.screen);
    EXPECT_NE(runKeys(held + FLY + quarter + UP).screen, turned.screen) << "forward, into the map, moves";
}

INSTANTIATE_TEST_SUITE_P(Eye, FlightBounds, testing::ValuesIn(BOUNDS),
                         [](const testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FlightHold, KeysOtherThanFStillEndTheHold)
{
    const std::string held = heldRender(0);
    for (const std::string& key :
         {std::string("X"), std::string(" "), ENTER, ESC, UP, PAGE_UP, std::string("+")}) {
        const Result ended = runKeys(held + key);
        ASSERT_EQ(ended.screen.size(), std::size_t{SCREEN_BYTES});
        EXPECT_EQ(readCells(ended.screen, 18, 18, 16), "Render LandScape") << "the panel is back";
    }
    // After a flight the hold goes on until such a key.
    const Result afterFlight = runKeys(held + FLY + UP + ENTER + "X");
    EXPECT_EQ(readCells(afterFlight.screen, 18, 18, 16), "Render LandScape");
}

// ---------------------------------------------------------- in the process

class FlightInProcess : public testing::Test {
   protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(freshDirectory());
        headlessReset();
        headlessSetClock({12, 34, 56, 78});
        setDefaults(scene);
        drawControlPanel(scene);
    }
    void TearDown() override { fs::current_path(previous); }
    fs::path previous;
};

TEST_F(FlightInProcess, QuitInFlightSavesNothingAndEnds)
{
    // The script runs out in flight: the user closed the window.
    headlessSetKeys(heldRender(0) + FLY + repeatKey(UP, 5));
    menuLoop(scene);
    EXPECT_TRUE(quitRequested());
    const auto picture = readBytes("QUARVEL.RAW");
    ASSERT_EQ(picture.size(), std::size_t{SCREEN_BYTES});
    headlessReset();
    headlessSetClock({12, 34, 56, 78});
    setDefaults(scene);
    drawControlPanel(scene);
    headlessSetKeys(heldRender(0));
    menuLoop(scene);
    EXPECT_EQ(readBytes("QUARVEL.RAW"), picture) << "the file of the held render";
    EXPECT_EQ(headlessTitleNote(), "");
}

TEST_F(FlightInProcess, TitleShowsTheEyeWhileFlying)
{
    headlessLockstep(true);
    std::thread program([] {
        headlessSetKeys(heldRender(1) + FLY + UP + PAGE_UP + RIGHT + "F");
        menuLoop(scene);
        headlessProgramFinished();
    });
    std::string note;
    while (headlessAwaitPause() != HeadlessPause::finished) {
        if (headlessKeysLeft() == 0 && note.empty())
            note = headlessTitleNote();
        headlessResume();
    }
    program.join();
    headlessLockstep(false);
    // The level as the panel shows it: the water level 90 and the eye's 55.
    EXPECT_EQ(note, "flying: eye X 256, Y 21, level 145, heading 5, fast");
    EXPECT_EQ(headlessTitleNote(), "") << "the plain title after the flight";
}

TEST_F(FlightInProcess, AFrameIsDrawnWholeWhileAKeyWaits)
{
    createMap(scene);
    prepareData(scene);
    const std::uint32_t state = scene.randomState;
    SceneSettingsRecord& s = scene.settings;
    for (const auto& [detailed, full] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        s.detailedRender = detailed;
        s.fullDetail = full;
        drawFlightFrame(scene, state);
        const auto whole = scene.screen;
        // A key typed while the frame is drawn waits for its end.
        headlessInjectKey(50, 'X');
        drawFlightFrame(scene, state);
        EXPECT_EQ(scene.screen, whole) << "detailed " << detailed << ", full " << full;
        headlessSetKeys("");
    }
}
