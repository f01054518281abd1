// Fractal generator: the first draws of seed 0, the visiting counts of a full
// map, early stops by a waiting key, the interactive grain and the clamp and
// fold of a single midpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

constexpr std::uint8_t SENTINEL = 0xEE;

// The scene of the worked example: seed 0, grain 2.0, interactive off.
class GeneratorTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        scene.settings.seed = 0;
        scene.settings.grain = 2.0;
        scene.settings.interactiveGrain = false;
        scene.screen.fill(SENTINEL);
    }
};

std::int64_t countHeights(bool set)
{
    std::int64_t count = 0;
    for (const auto& row : scene.heightMap)
        count += std::count_if(row.begin(), row.end(), [set](std::uint8_t h) { return (h != 0) == set; });
    return count;
}

std::int64_t countPaintedPixels()
{
    return std::count_if(scene.screen.begin(), scene.screen.end(),
                         [](std::uint8_t p) { return p != SENTINEL; });
}

std::uint8_t thumbnailPixel(int x, int y)
{
    return scene.screen[static_cast<std::size_t>((10 + y * 100 / 512) * 320 + 10 + x * 100 / 512)];
}

}  // namespace

TEST_F(GeneratorTest, SeedZeroFirstSquare)
{
    // The first subdivideSquare gets through; the key waits from the second.
    headlessInjectKey(2, 'x');
    createMap(scene);
    EXPECT_EQ(mapHeight(scene, 1, 1), 1);
    EXPECT_EQ(mapHeight(scene, 1, 512), 217);
    EXPECT_EQ(mapHeight(scene, 512, 512), 80);
    EXPECT_EQ(mapHeight(scene, 512, 1), 167);
    // Edge midpoints, raw -148.07, 298.93 (folded to 200.07), -36.80, -236.65.
    EXPECT_EQ(mapHeight(scene, 256, 1), 1);
    EXPECT_EQ(mapHeight(scene, 512, 256), 200);
    EXPECT_EQ(mapHeight(scene, 256, 512), 1);
    EXPECT_EQ(mapHeight(scene, 1, 256), 1);
    EXPECT_EQ(mapHeight(scene, 256, 256), 116);  // (217 + 80 + 167 + 1) div 4
    EXPECT_EQ(countHeights(true), 9);
    // Only the first square, which was under way, painted its pixel.
    EXPECT_EQ(countPaintedPixels(), 1);
    EXPECT_EQ(thumbnailPixel(256, 256), 116);
    EXPECT_EQ(randomStepsBetween(0, scene.randomState), 4 + 4);
}

TEST_F(GeneratorTest, SeedZeroFullMap)
{
    createMap(scene);
    const std::uint8_t row1[] = {1, 7, 6, 9, 9, 12, 11, 9};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(mapHeight(scene, c, 1), row1[c - 1]) << "column " << c;
    // Corners and the first square are not touched again.
    EXPECT_EQ(mapHeight(scene, 512, 256), 200);
    EXPECT_EQ(mapHeight(scene, 256, 256), 116);
    for (const auto& row : scene.heightMap)
        for (const std::uint8_t h : row)
            ASSERT_TRUE(h >= 1 && h <= 249) << int{h};
}

// Two counts are measured: subdivideSquare polls the keyboard once per call,
// and each computed midpoint draws one random number. The rest follows from
// them: each subdividing call makes four more, so (349521 - 1) / 4 = 87380
// calls subdivide, and 4 x 87380 - 175270 = 174250 midpoints were already
// set; every point is set exactly once (no stored height is 0), so the
// averaged centres are 512 x 512 - 4 - 175270 = 86870, and 87380 - 86870 =
// 510 centres were already set.
TEST_F(GeneratorTest, VisitingCountsOfAFullMap)
{
    struct Case {
        std::int32_t seed;
        double grain;
    };
    const Case cases[] = {{0, 2.0}, {12345, 0.5}, {65534, 3.49}, {-1, 3.0}};
    for (const Case& c : cases) {
        scene.settings.seed = c.seed;
        scene.settings.grain = c.grain;
        const std::uint64_t before = headlessKeyPressedCalls();
        createMap(scene);
        const auto calls = static_cast<std::int64_t>(headlessKeyPressedCalls() - before);
        const std::int64_t draws =
            randomStepsBetween(static_cast<std::uint32_t>(c.seed), scene.randomState) - 4;
        EXPECT_EQ(calls, 349521) << c.seed;
        EXPECT_EQ(draws, 175270) << c.seed;
        EXPECT_EQ(countHeights(false), 0) << c.seed;
    }
}

TEST_F(GeneratorTest, SameMapWhateverWasThere)
{
    createMap(scene);
    std::vector<std::uint8_t> first(sizeof scene.heightMap);
    std::memcpy(first.data(), scene.heightMap.data(), first.size());
    fillMap(77);
    scene.randomState = 999;
    createMap(scene);
    EXPECT_EQ(std::memcmp(first.data(), scene.heightMap.data(), first.size()), 0);
}

TEST_F(GeneratorTest, KeyWaitingAtTheStartLeavesTheCorners)
{
    fillMap(77);
    headlessInjectKey(1, 'x');
    createMap(scene);
    EXPECT_EQ(countHeights(true), 4);
    EXPECT_EQ(mapHeight(scene, 1, 512), 217);
    EXPECT_EQ(countPaintedPixels(), 0);
    EXPECT_TRUE(keyPressed()) << "the key is left for the menu";
}

TEST_F(GeneratorTest, KeyMidGenerationStops)
{
    headlessInjectKey(1000, 'x');
    const std::uint64_t before = headlessKeyPressedCalls();
    createMap(scene);
    const std::uint64_t calls = headlessKeyPressedCalls() - before;
    // Each call entered after the key returns at once: fewer than a full map.
    EXPECT_LT(calls, 349521u);
    EXPECT_GE(calls, 1000u);
    const std::int64_t draws = randomStepsBetween(0, scene.randomState) - 4;
    const std::int64_t set = countHeights(true);
    EXPECT_LT(set, MAP_ROWS * MAP_COLS);
    EXPECT_GT(draws, 0);
    EXPECT_GT(set, 4 + draws) << "some centres were averaged";
    EXPECT_GT(countHeights(false), 0);
    EXPECT_GT(countPaintedPixels(), 0);
    EXPECT_TRUE(keyPressed());
}

// The generator asks the keyboard whether all of a map's tests would find
// no key, and makes them itself when one would: the calls and the answers
// must be exactly those of single calls, wherever the key falls.
TEST(HeadlessKeyboard, ABatchOfPollsAnswersAndCountsAsSingleCalls)
{
    struct Case {
        std::uint64_t keyAtCall;  // 0: none
        std::uint32_t polls;
    };
    for (const Case c : {Case{0, 10}, {1, 10}, {2, 10}, {10, 10}, {11, 10}, {3, 1}, {1, 1}, {4, 0}, {1, 0}}) {
        const auto keyFreeCalls = [&](bool batch) {
            headlessReset();
            if (c.keyAtCall != 0)
                headlessInjectKey(c.keyAtCall, 'x');
            std::uint32_t free = 0;
            if (batch && keyFreeFor(c.polls))
                free = c.polls;
            while (free < c.polls && !keyPressed())
                ++free;
            return free;
        };
        const std::uint32_t single = keyFreeCalls(false);
        const std::uint64_t singleCalls = headlessKeyPressedCalls();
        const bool singleThen = keyPressed();
        EXPECT_EQ(keyFreeCalls(true), single) << c.keyAtCall << " " << c.polls;
        EXPECT_EQ(headlessKeyPressedCalls(), singleCalls) << c.keyAtCall << " " << c.polls;
        EXPECT_EQ(keyPressed(), singleThen) << c.keyAtCall << " " << c.polls;
    }
    headlessReset();
}

TEST_F(GeneratorTest, InteractiveGrainFromTheEnds)
{
    // Ends summing to 31: grain 0, the truncated mean, and still one draw.
    scene.settings.interactiveGrain = true;
    mapHeight(scene, 1, 1) = 10;
    mapHeight(scene, 3, 1) = 21;
    scene.randomState = 5;
    displaceMidpoint(scene, 1, 1, 2, 1, 3, 1);
    EXPECT_EQ(mapHeight(scene, 2, 1), 15);
    EXPECT_EQ(scene.settings.grain, 0.0);
    EXPECT_EQ(randomStepsBetween(5, scene.randomState), 1);

    // Ends summing to 249: grain 4; r just above 0 gives 124.5 - 4.
    mapHeight(scene, 1, 3) = 100;
    mapHeight(scene, 3, 3) = 149;
    scene.randomState = 0;
    displaceMidpoint(scene, 1, 3, 2, 3, 3, 3);
    EXPECT_EQ(scene.settings.grain, 4.0);
    EXPECT_EQ(mapHeight(scene, 2, 3), 120);
}

TEST_F(GeneratorTest, InteractiveGrainStaysAfterTheMap)
{
    scene.settings.interactiveGrain = true;
    createMap(scene);
    const double grain = scene.settings.grain;
    EXPECT_EQ(grain, static_cast<int>(grain));
    EXPECT_GE(grain, 0.0);
    EXPECT_LE(grain, 9.0);
    EXPECT_EQ(countHeights(false), 0);
}

// One midpoint on row 1 from column 1 to column 1 + length, with the random
// number chosen through the state before the draw.
TEST_F(GeneratorTest, MidpointClampAndFold)
{
    struct Case {
        const char* what;
        int hA, hB, length;
        double grain;
        std::uint32_t nextState;  // the draw gives nextState / 2^32
        int stored;
    };
    constexpr std::uint32_t R_HALF = 0x80000000u;  // 0.5
    constexpr std::uint32_t R_3_4 = 0xC0000000u;   // 0.75
    const Case cases[] = {
        {"no displacement truncates the mean", 100, 101, 2, 1.0, R_HALF, 100},
        {"raw 0 is raised to 1", 1, 1, 2, 1.0, 0, 1},
        {"raw 250 folds to 249", 249, 249, 4, 1.0, R_3_4, 249},
        {"raw 300 folds to 199", 200, 200, 400, 1.0, R_3_4, 199},
        {"raw 498 folds to 1", 249, 249, 498, 2.0, R_3_4, 1},
        {"raw 499 folds below 1, raised to 1", 249, 249, 500, 2.0, R_3_4, 1},
        {"raw 748 folds to -248, raised to 1", 249, 249, 500, 4.0, R_3_4, 1},
        {"raw just under 250 stays 249", 249, 249, 510, 1.0, 0x80808080u, 249},
    };
    for (const Case& c : cases) {
        for (auto& row : scene.heightMap)
            row.fill(0);
        scene.settings.grain = c.grain;
        const auto last = static_cast<std::uint16_t>(1 + c.length);
        const auto middle = static_cast<std::uint16_t>((1 + last) / 2);
        mapHeight(scene, 1, 1) = static_cast<std::uint8_t>(c.hA);
        mapHeight(scene, last, 1) = static_cast<std::uint8_t>(c.hB);
        scene.randomState = stateBefore(c.nextState);
        displaceMidpoint(scene, 1, 1, middle, 1, last, 1);
        EXPECT_EQ(mapHeight(scene, middle, 1), c.stored) << c.what;
        EXPECT_EQ(scene.randomState, c.nextState) << c.what;
    }
}

TEST_F(GeneratorTest, MidpointAlreadySetDrawsNothing)
{
    mapHeight(scene, 1, 1) = 10;
    mapHeight(scene, 3, 1) = 20;
    mapHeight(scene, 2, 1) = 200;
    scene.randomState = 42;
    displaceMidpoint(scene, 1, 1, 2, 1, 3, 1);
    EXPECT_EQ(mapHeight(scene, 2, 1), 200);
    EXPECT_EQ(scene.randomState, 42u);
}

TEST_F(GeneratorTest, SmallSquares)
{
    struct Case {
        const char* what;
        std::uint16_t x1, y1, x2, y2;
        std::uint64_t calls;
        std::int64_t draws, painted;
    };
    const Case cases[] = {
        {"2 x 2 is split once more", 1, 1, 3, 3, 5, 4, 1},
        {"1 x 1 is not split", 1, 1, 2, 2, 1, 0, 0},
        // Its column edges' midpoints are its corners, already set.
        {"2 x 1 is split", 1, 1, 3, 2, 5, 2, 1},
    };
    for (const Case& c : cases) {
        for (auto& row : scene.heightMap)
            row.fill(0);
        scene.screen.fill(SENTINEL);
        mapHeight(scene, c.x1, c.y1) = 100;
        mapHeight(scene, c.x2, c.y1) = 100;
        mapHeight(scene, c.x1, c.y2) = 100;
        mapHeight(scene, c.x2, c.y2) = 100;
        scene.randomState = 7;
        const std::uint64_t before = headlessKeyPressedCalls();
        subdivideSquare(scene, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(headlessKeyPressedCalls() - before, c.calls) << c.what;
        EXPECT_EQ(randomStepsBetween(7, scene.randomState), c.draws) << c.what;
        EXPECT_EQ(countPaintedPixels(), c.painted) << c.what;
    }
}
