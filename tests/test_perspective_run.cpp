// The perspective renderer through quarvel-headless: polygon and full-detail
// renders by day and by night from the menu, the picture held on the screen,
// saved, loaded back byte for byte, and the same as an in-process render of
// the same start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "render/perspective.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"
#include "test_scene.h"

namespace {

const ClockTime CLOCK = {12, 34, 56, 78};
const std::string CLOCK_OPTION = "12:34:56.78";

struct RunScene {
    const char* name;
    bool fullDetail;
    bool night;
    bool prepared;  // "P" after Create Map
};

// From the panel's first row: the mode, day or night, Create Map, and
// Render LandScape. The script ends while the finished picture is held.
std::string renderScript(const RunScene& s)
{
    std::string keys = repeatKey(DOWN, 3) + ENTER;  // row 5: polygon mode
    if (s.fullDetail)
        keys += ENTER;
    keys += repeatKey(DOWN, 3);  // row 8
    if (s.night)
        keys += ENTER;
    keys += repeatKey(DOWN, 9) + ENTER;  // row 17: Create Map
    if (s.prepared)
        keys += "P";
    return keys + DOWN + ENTER;  // row 18: Render LandScape
}

// The same start in-process: the clock's defaults, the same settings, the
// map, and the drawing alone.
std::vector<std::uint8_t> renderInProcess(const RunScene& s)
{
    headlessReset();
    headlessSetClock(CLOCK);
    EXPECT_TRUE(allocateBuffers(scene));
    setDefaults(scene);
    scene.settings.detailedRender = true;
    scene.settings.fullDetail = s.fullDetail;
    if (s.night) {
        scene.settings.nightTime = true;
        scene.settings.lightElevation = 2;
        scene.settings.lightX = 0;
        scene.settings.lightY = 1;
    }
    createMap(scene);
    if (s.prepared)
        prepareData(scene);
    EXPECT_TRUE(drawPerspective(scene));
    releaseBuffers(scene);
    return {scene.screen.begin(), scene.screen.end()};
}

class PerspectiveRun : public testing::TestWithParam<RunScene> {};

}  // namespace

TEST_P(PerspectiveRun, SavedShownAndLoadedByteForByte)
{
    const RunScene& s = GetParam();
    const auto directory = freshDirectory();
    const std::string render = renderScript(s);
    auto run = runHeadless(directory, render, {"--clock", CLOCK_OPTION, "--dump-screen", "held.bin"});
    ASSERT_EQ(run.status, 3) << run.err;
    const auto saved = readBytes(directory / "QUARVEL.RAW");
    ASSERT_EQ(saved.size(), std::size_t{SCREEN_BYTES});
    const auto held = readBytes(directory / "held.bin");
    ASSERT_EQ(held.size(), std::size_t{SCREEN_BYTES + PALETTE_BYTES});
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), held.begin())) << "the picture held is the one saved";
    const auto palette = buildRenderPalette('G');
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), held.begin() + SCREEN_BYTES));

    EXPECT_EQ(saved, renderInProcess(s));
    const auto terrain = std::count_if(saved.begin(), saved.end(), [](int c) { return c >= 43 && c <= 105; });
    EXPECT_GT(terrain, 2000) << "land is drawn";

    // A key ends the hold, "L" loads the file and shows it until a key.
    run =
        runHeadless(directory, render + "x" + "L", {"--clock", CLOCK_OPTION, "--dump-screen", "loaded.bin"});
    ASSERT_EQ(run.status, 3) << run.err;
    const auto loaded = readBytes(directory / "loaded.bin");
    ASSERT_EQ(loaded.size(), std::size_t{SCREEN_BYTES + PALETTE_BYTES});
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), loaded.begin()));
    EXPECT_EQ(readBytes(directory / "QUARVEL.RAW"), saved) << "the second run renders the same picture";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PerspectiveRun,
                         testing::Values(RunScene{"polygon_day", false, false, true},
                                         RunScene{"full_day", true, false, true},
                                         RunScene{"polygon_night", false, true, true},
                                         RunScene{"full_night", true, true, false}),
                         [](const testing::TestParamInfo<RunScene>& info) { return info.param.name; });
