// Start-up and shutdown: the console lines and exit codes of every path, the
// per-row memory thresholds and the defaults.
#include <gtest/gtest.h>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace {

const std::string VERSION_LINE = "Quarvel v1.1\n";
const std::string LOADING_LINE = "Loading...\n";
const std::string CLOSING_LINE = "Thanks for using QUARVEL  v1.1 - Fractal landscape generator.\n";
const std::string SHORTAGE_LINE = "You will need more base memory to use Quarvel\n";

// The grids' rows: 512 of 512 bytes, 512 of 65, 200 of 640.
constexpr std::size_t HEIGHT_BYTES = 512 * 512;
constexpr std::size_t MARK_BYTES = 512 * 65;
constexpr std::size_t DEPTH_BYTES = 200 * 640;

}  // namespace

TEST(Startup, NoVgaPrintsThreeLines)
{
    const auto run = runHeadless(freshDirectory(), "", {"--no-vga"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE +
                           "Sorry, you will need a VGA compatable card and monitor to run Quarvel.\n");
}

TEST(Startup, EscEscQuitsWithTheClosingLine)
{
    const auto run = runHeadless(freshDirectory(), ESC + ESC);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE + CLOSING_LINE);
}

TEST(Startup, ShortageMessageThroughTheProgram)
{
    struct Case {
        std::size_t memory;
        const std::string& lastLine;
    };
    const Case cases[] = {
        {511, SHORTAGE_LINE},                                          // the first height row
        {HEIGHT_BYTES + MARK_BYTES + DEPTH_BYTES - 1, SHORTAGE_LINE},  // the last depth row
        {HEIGHT_BYTES + MARK_BYTES + DEPTH_BYTES, CLOSING_LINE},
    };
    for (const Case& c : cases) {
        const auto run = runHeadless(freshDirectory(), ESC + ESC, {"--memory", std::to_string(c.memory)});
        EXPECT_EQ(run.status, 0) << c.memory;
        EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE + c.lastLine) << c.memory;
    }
}

// The last row of each grid fits with exactly its size and not with one byte
// less: with exactly enough the next block is the one refused (nothing is
// left), with one byte less that row itself is refused (its bytes are left).
TEST(Startup, ThresholdOfEachGridsLastRow)
{
    struct Case {
        const char* grid;
        std::size_t through;  // bytes of every row up to and including the last
        std::size_t row;      // the last row's size
    };
    const Case cases[] = {
        {"height map", HEIGHT_BYTES, 512},
        {"mark plane", HEIGHT_BYTES + MARK_BYTES, 65},
        {"depth buffer", HEIGHT_BYTES + MARK_BYTES + DEPTH_BYTES, 640},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        headlessReset();
        headlessSetMemory(c.through);
        const bool whole = allocateBuffers(scene);
        EXPECT_EQ(whole, c.row == 640) << c.grid;
        EXPECT_EQ(maxAvail(), 0u) << c.grid;
        headlessReset();
        headlessSetMemory(c.through - 1);
        EXPECT_FALSE(allocateBuffers(scene)) << c.grid;
        EXPECT_EQ(maxAvail(), c.row - 1) << c.grid;
    }
    // A shortage is the caller's to report: the program's entry writes the
    // line (ShortageStopsBeforeGraphics), a library caller gets the result.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Startup, BuffersStartCleared)
{
    headlessReset();
    scene.heightMap[7][9] = 200;
    scene.markPlane[3][64] = 0xFF;
    ASSERT_TRUE(allocateBuffers(scene));
    for (const auto& row : scene.heightMap)
        for (const auto height : row)
            ASSERT_EQ(height, 0);
    for (const auto& row : scene.markPlane)
        for (const auto byte : row)
            ASSERT_EQ(byte, 0);
    releaseBuffers(scene);
}

TEST(Startup, DefaultsDependOnlyOnTheClock)
{
    headlessReset();
    headlessSetClock({13, 45, 30, 25});
    setDefaults(scene);
    // The clock's state 504958253, then randomInt(65535), then randomReal().
    scene.randomState = 504958253u;
    const int seed = randomInt(scene, 65535);
    const double grain = randomReal(scene) * 3.0 + 0.5;
    EXPECT_EQ(scene.settings.seed, seed);
    EXPECT_EQ(scene.settings.grain, grain);
    EXPECT_GE(scene.settings.grain, 0.5);
    EXPECT_LT(scene.settings.grain, 3.5);
    EXPECT_EQ(scene.settings.fileName, "QUARVEL");
    EXPECT_EQ(scene.settings.halfJitter, 1);
    EXPECT_EQ(scene.settings.jitter, 2);
    EXPECT_EQ(scene.settings.waterLevel, 90);
    EXPECT_EQ(scene.settings.eyeX, 256);
    EXPECT_EQ(scene.settings.eyeY, 20);
    EXPECT_EQ(scene.settings.eyeLevel, 50);
    EXPECT_EQ(scene.settings.lightX, 1);
    EXPECT_EQ(scene.settings.lightY, -1);
    EXPECT_EQ(scene.settings.lightElevation, 1);
    EXPECT_EQ(scene.settings.starCount, 350);
    EXPECT_EQ(scene.settings.heightDivisor, 2);
    EXPECT_FALSE(scene.settings.detailedRender || scene.settings.fullDetail || scene.settings.nightTime ||
                 scene.settings.interactiveGrain || scene.settings.overwriteHeights);
}

TEST(Startup, BadOptionsExitTwo)
{
    const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                         {"--clock"},
                                                         {"--clock", "25:00:00.00"},
                                                         {"--memory", "lots"},
                                                         {"--keys", "/nonexistent/keys"}};
    for (const auto& arguments : cases) {
        const auto run = runHeadless(freshDirectory(), ESC + ESC, arguments);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments[0];
    }
}

TEST(Startup, KeysRunningOutExitThree)
{
    const auto run = runHeadless(freshDirectory(), "");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE);
}
