// Detailed-mode shading: shadow, slope, noise and night fall-off on small
// hand-made maps, with the random draws it takes.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "render/detailed_shade.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace {

class DetailedShadeTest : public testing::Test {
   protected:
    void SetUp() override
    {
        headlessReset();
        ASSERT_TRUE(allocateBuffers(scene));
        setDefaults(scene);
        scene.settings.jitter = 0;  // noise is then always -1
        fillMap(100);
    }
    void TearDown() override { releaseBuffers(scene); }

    static void fillMap(std::uint8_t height)
    {
        for (auto& row : scene.heightMap)
            row.fill(height);
    }

    // Ground far above every ray along the default light, which lies towards
    // column - 1, row + 1 from each point.
    static void shadowWall(int column, int row)
    {
        for (int k = 1; column - k >= 1 && row + k <= MAP_ROWS; ++k)
            mapHeight(scene, column - k, row + k) = 250;
    }
};

}  // namespace

TEST_F(DetailedShadeTest, FlatLandByDay)
{
    EXPECT_EQ(detailedShade(scene, 256, 256), 82);  // lightLevel 16
    shadowWall(256, 256);
    EXPECT_EQ(detailedShade(scene, 256, 256), 67);  // lightLevel 2
}

TEST_F(DetailedShadeTest, FlatLandByNight)
{
    scene.settings.nightTime = true;
    struct Case {
        std::int16_t eyeX, eyeY, x, y;
        int colour;
    };
    const Case cases[] = {
        {256, 20, 256, 120, 67},  // eyeDistance 100
        {256, 20, 256, 20, 67},   // the eye's own point, squared distance raised to 1
        {256, 20, 256, 250, 54},  // 230
        {5, 5, 505, 495, 48},     // 700
        {56, 300, 256, 300, 56},  // 200 columns in the eye's row: 2200 div 200 = 11
    };
    for (const Case& c : cases) {
        scene.settings.eyeX = c.eyeX;
        scene.settings.eyeY = c.eyeY;
        EXPECT_EQ(detailedShade(scene, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
}

// Unshadowed by day with noise -1 the colour is 82 + slopeShade.
TEST_F(DetailedShadeTest, SlopeTowardsTheLight)
{
    struct Case {
        std::uint8_t nextColumn;  // height of column x + 1; the rest stays 100
        std::int8_t lightX;
        int slopeShade;
    };
    const Case cases[] = {
        {90, 1, -13},                // sx 20: (2 * -20) div 3
        {90, -1, 13}, {10, 1, -18},  // clamped
        {250, 1, 18},                // clamped
        {100, 1, 0},
    };
    for (const Case& c : cases) {
        fillMap(100);
        for (int row = 1; row <= MAP_ROWS; ++row)
            mapHeight(scene, 301, row) = c.nextColumn;
        scene.settings.lightX = c.lightX;
        EXPECT_EQ(detailedShade(scene, 300, 200), 82 + c.slopeShade)
            << int(c.nextColumn) << " " << int(c.lightX);
    }
}

TEST_F(DetailedShadeTest, SlopeAlongTheRowsFollowsLightY)
{
    // The previous row 10 lower: sy = 20; with lightY -1 the light is ahead.
    for (int column = 1; column <= MAP_COLS; ++column)
        mapHeight(scene, column, 199) = 90;
    scene.settings.lightX = 0;
    scene.settings.lightY = -1;
    EXPECT_EQ(detailedShade(scene, 300, 200), 82 - 13);
    scene.settings.lightY = 1;
    EXPECT_EQ(detailedShade(scene, 300, 200), 82 + 13);
}

// Row 1 has no previous row on the map: its slope reads row 1 itself.
TEST_F(DetailedShadeTest, SlopeInRowOneReadsTheNearestRow)
{
    mapHeight(scene, 257, 1) = 90;
    EXPECT_EQ(detailedShade(scene, 256, 1), 82 - 13);
}

TEST_F(DetailedShadeTest, Water)
{
    fillMap(WATER_HEIGHT);
    EXPECT_EQ(detailedShade(scene, 256, 256), 20);
    shadowWall(256, 256);
    EXPECT_EQ(detailedShade(scene, 256, 256), 9);
    scene.settings.nightTime = true;
    scene.settings.eyeX = 256;
    scene.settings.eyeY = 250;
    EXPECT_EQ(detailedShade(scene, 256, 256), 19);
}

TEST_F(DetailedShadeTest, ShadowStepsOfFive)
{
    // Walls of k cells along the light: lightLevel 16 - k.
    struct Case {
        int blocked;
        int colour;
    };
    const Case cases[] = {{1, 82}, {2, 77}, {6, 77}, {7, 72}, {11, 72}, {12, 67}, {14, 67}, {40, 67}};
    for (const Case& c : cases) {
        fillMap(100);
        for (int k = 1; k <= c.blocked; ++k)
            mapHeight(scene, 256 - k, 256 + k) = 250;
        EXPECT_EQ(detailedShade(scene, 256, 256), c.colour) << c.blocked;
    }
}

TEST_F(DetailedShadeTest, NoiseSpansJitter)
{
    scene.settings.jitter = 15;
    for (std::uint32_t state = 0; state < 2000; state += 7) {
        scene.randomState = state;
        const int noise = randomInt(scene, 15) - 1;  // -1..13
        scene.randomState = state;
        EXPECT_EQ(detailedShade(scene, 256, 256), 83 + noise) << state;
    }
}

TEST_F(DetailedShadeTest, LandDrawsOnceWaterNever)
{
    scene.randomState = 12345;
    detailedShade(scene, 256, 256);
    std::uint32_t expected = 12345;
    expected = expected * RANDOM_MULTIPLIER + 1;
    EXPECT_EQ(scene.randomState, expected);

    mapHeight(scene, 256, 256) = WATER_HEIGHT;
    detailedShade(scene, 256, 256);
    EXPECT_EQ(scene.randomState, expected);
    scene.settings.nightTime = true;
    detailedShade(scene, 256, 256);
    EXPECT_EQ(scene.randomState, expected);

    mapHeight(scene, 256, 256) = 0;  // height 0 is land
    detailedShade(scene, 256, 256);
    EXPECT_EQ(scene.randomState, expected * RANDOM_MULTIPLIER + 1);
}

// The probe before the stop test: a march from column 2 towards column 1
// still counts that one probe. Probes off the map find no ground, and a
// vertical light ends unshadowed.
TEST_F(DetailedShadeTest, MarchesAtTheMapEdges)
{
    struct Case {
        std::int16_t x, y;
        std::int8_t lightX, lightY;
        bool wall;  // height 250 at the first probe, where it is on the map
        int colour;
    };
    const Case cases[] = {
        {2, 256, 1, -1, true, 19},  // probe (1, 257) counts, then the march stops
        {2, 256, 1, -1, false, 20},   {511, 300, -2, 0, false, 20},  // first probe at column 513
        {300, 1, 0, 2, false, 20},                                   // first probe at row -1
        {300, 510, 0, -2, false, 20},                                // first probe on row 512, then the stop
        {300, 300, 0, 0, true, 20},                                  // vertical: the ray only rises
    };
    for (const Case& c : cases) {
        fillMap(WATER_HEIGHT);
        const int probeX = c.x - c.lightX;
        const int probeY = c.y - c.lightY;
        if (c.wall && probeX >= 1 && probeX <= MAP_COLS && probeY >= 1 && probeY <= MAP_ROWS &&
            (probeX != c.x || probeY != c.y))
            mapHeight(scene, probeX, probeY) = 250;
        scene.settings.lightX = c.lightX;
        scene.settings.lightY = c.lightY;
        EXPECT_EQ(detailedShade(scene, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
}
