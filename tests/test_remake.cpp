// The remake key's command: scenes made through the whole program on the
// headless backend (panel draws that move the random state, presses of "P"
// at different water levels, a kept flight), each command run through
// quarvel-render as a process, its PNG compared with the picture the program
// saved; and why a picture cannot be made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "platform/window_notices.h"
#include "png_decode.h"
#include "shell/control_panel.h"
#include "shell/menu_loop.h"
#include "shell/remake.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

class RemakeInProcess : public testing::Test {
   protected:
    void SetUp() override
    {
        previous = fs::current_path();
        directory = freshDirectory();
        fs::current_path(directory);
        headlessReset();
        headlessSetClock({12, 34, 56, 78});
        setDefaults(scene);
        drawControlPanel(scene);
    }
    void TearDown() override { fs::current_path(previous); }
    fs::path previous;
    fs::path directory;
};

struct RemakeScene {
    const char* name;
    std::string keys;  // from the panel's first row; the script runs out in the hold
};

void PrintTo(const RemakeScene& scene, std::ostream* out)
{
    *out << scene.name;
}

const std::string FLY{"F"};

// Rows from 2: 3 Grain, 4 Water, 5 mode, 8 Day/Night, 14 Eye X, 17 Create
// Map, 18 Render.
const RemakeScene SCENES[] = {
    // Grain drawn anew twice (the interactive method on and off again), full
    // detail, "P" at 90 and at 80, then a new seed drawn: the map keeps the
    // old seed and the render begins where the draws left the state.
    {"panel_draws_and_two_levels", DOWN + ENTER + ENTER + DOWN + DOWN + ENTER + ENTER + repeatKey(DOWN, 12) +
                                       ENTER + "P" + repeatKey(UP, 13) + LEFT + "P" + UP + UP + ENTER +
                                       repeatKey(DOWN, 16) + ENTER},
    // Polygon mode at night, flown four rows on and turned 10 degrees right, kept.
    {"kept_flight_at_night", repeatKey(DOWN, 3) + ENTER + repeatKey(DOWN, 3) + ENTER + repeatKey(DOWN, 9) +
                                 ENTER + "P" + DOWN + ENTER + FLY + repeatKey(UP, 4) + repeatKey(RIGHT, 2) +
                                 ENTER},
    // Full detail by day, turned 35 degrees, three cells on along the turn
    // and one slid sideways (an eye between map points), kept.
    {"kept_turned_flight_between_points", repeatKey(DOWN, 3) + ENTER + ENTER + repeatKey(DOWN, 12) + ENTER +
                                              "P" + DOWN + ENTER + FLY + repeatKey(RIGHT, 7) + repeatKey(UP, 3) +
                                              "." + ENTER},
    // The interactive method, quick view, the eye moved, no "P".
    {"interactive_grain_unprepared",
     DOWN + ENTER + repeatKey(DOWN, 11) + ENTER + ENTER + repeatKey(DOWN, 3) + ENTER + DOWN + ENTER},
};

class RemakeCommand : public RemakeInProcess, public testing::WithParamInterface<RemakeScene> {};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;)
        all.push_back(word);
    return all;
}

}  // namespace

TEST_P(RemakeCommand, MakesTheSavedPictureAgain)
{
    headlessSetKeys(GetParam().keys);
    menuLoop(scene);
    const auto saved = readBytes(directory / "QUARVEL.RAW");
    ASSERT_EQ(saved.size(), std::size_t{SCREEN_BYTES});

    const std::string command = WindowNotices.remakeCommand;
    ASSERT_FALSE(command.empty()) << WindowNotices.remakeReason;
    EXPECT_EQ(remakeLine(), command);
    auto arguments = words(command);
    ASSERT_EQ(arguments.front(), "quarvel-render");
    arguments.erase(arguments.begin());
    const auto run = runProgram(directory, QUARVEL_RENDER, arguments);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
    const auto decoded = decodePng(readBytes(directory / "QUARVEL.png"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.pixels, saved) << command;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RemakeCommand, testing::ValuesIn(SCENES),
                         [](const testing::TestParamInfo<RemakeScene>& info) {
                             return std::string(info.param.name);
                         });

// A generation stopped by a key leaves points unset: its render cannot be
// made again, and the key says so.
TEST_F(RemakeInProcess, AStoppedGenerationIsNamed)
{
    headlessSetKeys(repeatKey(UP, 4) + ENTER + DOWN + ENTER);
    headlessInjectKey(2000, 'x');  // inside the generation
    menuLoop(scene);
    EXPECT_EQ(remakeLine(),
              "quarvel: cannot remake this picture: a key stopped the map's generation before the end");
}

// What the record says before a picture, while one is drawn, after a render
// stopped by a key and after a picture file was shown.
TEST(RemakeRecordReasons, EachPictureThatCannotBeMadeSaysWhy)
{
    const std::vector<std::uint8_t> whole(16, 1);
    struct Case {
        void (*steps)(RemakeRecord&, const std::vector<std::uint8_t>&);
        const char* reason;
    };
    const Case cases[] = {
        {[](RemakeRecord&, const std::vector<std::uint8_t>&) {}, "no picture has been rendered yet"},
        {[](RemakeRecord& r, const std::vector<std::uint8_t>& map) {
             remakeMapCreated(r, scene.settings, map);
             remakeRenderBegins(r, scene.settings, 5);
         },
         "the picture is still being drawn"},
        {[](RemakeRecord& r, const std::vector<std::uint8_t>& map) {
             remakeMapCreated(r, scene.settings, map);
             remakeRenderBegins(r, scene.settings, 5);
             remakeRenderEnds(r, false);
         },
         "a key stopped the render before the end"},
        {[](RemakeRecord& r, const std::vector<std::uint8_t>& map) {
             remakeMapCreated(r, scene.settings, map);
             remakeRenderBegins(r, scene.settings, 5);
             remakeRenderEnds(r, true);
             remakePictureLoaded(r);
         },
         "the picture was opened from a file"},
    };
    for (const Case& c : cases) {
        RemakeRecord record;
        remakeReset(record);
        c.steps(record, whole);
        EXPECT_EQ(remakeLine(), std::string("quarvel: cannot remake this picture: ") + c.reason);
    }
}
