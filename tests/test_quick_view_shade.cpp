// Quick-view shading: water and land colours by day under the shadow march
// and by night under the eye distance, the noise draw, and the march at the
// map's margins.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/quick_view.h"
#include "render/shading.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

// A flat map of height 50, the light (1, -1) at elevation 1, jitter 0.
class ShadeTest : public SceneTest {
   protected:
    // The base set-up runs first, so the flat map and the jitter set here are what each test
    // starts from. With jitter 0 a land point has one exact colour, though it still takes its
    // random draw.
    void SetUp() override
    {
        SceneTest::SetUp();
        fillMap(50);
        scene.settings.jitter = 0;
    }
};

// Heights of 255 on the first `count` positions of the march from the point,
// each above any ray that starts at 200 or lower.
void placeRidge(int column, int row, int count)
{
    // Counting from 1 leaves the point's own height alone. With light (1, -1) the ridge of (200,
    // 300) starts at (199, 301). Nothing is clipped, so the caller must keep the whole ridge on
    // the map.
    for (int step = 1; step <= count; ++step)
        mapHeight(scene, column - step * scene.settings.lightX, row - step * scene.settings.lightY) = 255;
}

}  // namespace

TEST_F(ShadeTest, ByDay)
{
    // ridge is the number of probes blocked in a row from the point; 0 leaves it unshadowed.
    struct Case {
        const char* what;
        int height, ridge, jitter, colour;
    };
    // lightLevel starts at 16, loses 1 per blocked probe and stops at 2, so a ridge of 20 gives 2.
    // For land the light adds 15 in full light, 10 at level 13 and 0 at level 2: height 100 at
    // level 13 gives 110 div 4 + 46 = 73. A sum is held at 255, which makes 109 the highest land
    // colour.
    const Case cases[] = {
        {"water unshadowed", 1, 0, 0, 14},
        {"water under a ridge: lightLevel 2", 1, 20, 0, 4},
        {"water with 3 probes blocked: lightLevel 13", 1, 3, 0, 12},
        {"water with 12 probes blocked: lightLevel 4", 1, 12, 0, 6},
        {"water with 11 probes blocked: lightLevel 5", 1, 11, 0, 7},
        {"land unshadowed: (100 + 15) div 4 + 46", 100, 0, 0, 74},
        {"land under a ridge: light step 0", 100, 20, 0, 71},
        {"land at lightLevel 13: light step 10", 100, 3, 0, 73},
        {"land of height 0 is land", 0, 0, 0, 49},
        {"sum 255 is the top of the dark greens", 240, 0, 0, 109},
        {"sum 240 is the first dark green", 225, 0, 0, 106},
        {"sums above 255 stay 255", 249, 0, 15, 109},
    };
    for (const Case& c : cases) {
        // Around the point the map lies at the sea, below every ray.
        fillMap(1);
        scene.settings.jitter = static_cast<std::uint8_t>(c.jitter);
        // The height and the ridge must be set after the map is filled, which would wipe them.
        mapHeight(scene, 200, 300) = static_cast<std::uint8_t>(c.height);
        placeRidge(200, 300, c.ridge);
        EXPECT_EQ(quickViewShade(scene, 200, 300), c.colour) << c.what;
    }
}

TEST_F(ShadeTest, ByNight)
{
    struct Case {
        const char* what;
        int eyeX, eyeY, column, row, height, colour;
    };
    // Distances under 100 count as 100, so nearby points keep their full colour. Beyond that the
    // value shrinks with distance: height 185 gives 185 + 15 = 200, at distance 500 a fifth of
    // that, 40, and 40 div 4 + 46 = 56.
    const Case cases[] = {
        {"water at the eye's own point", 256, 20, 256, 20, 1, 14},
        {"water within 100 of the eye", 256, 20, 300, 80, 1, 14},
        {"land within 100: landValue div 4 + 46", 256, 20, 300, 80, 100, 74},
        {"water at distance 300: v 5", 5, 20, 305, 20, 1, 7},
        {"water at distance 500: v 3", 5, 5, 405, 305, 1, 4},
        {"land of value 200 at distance 500", 5, 5, 405, 305, 185, 56},
    };
    scene.settings.nightTime = true;
    for (const Case& c : cases) {
        scene.settings.eyeX = static_cast<std::int16_t>(c.eyeX);
        scene.settings.eyeY = static_cast<std::int16_t>(c.eyeY);
        mapHeight(scene, c.column, c.row) = static_cast<std::uint8_t>(c.height);
        // No march at night: a ridge changes nothing.
        scene.settings.lightX = 1;
        scene.settings.lightY = -1;
        // By day these five blocked probes would lower lightLevel to 11, so an unchanged colour
        // shows that the march was not made.
        placeRidge(c.column, c.row, 5);
        EXPECT_EQ(
            quickViewShade(scene, static_cast<std::int16_t>(c.column), static_cast<std::int16_t>(c.row)),
            c.colour)
            << c.what;
        // Clears this case's ridge and height, since later cases use the same points.
        fillMap(50);
    }
}

TEST_F(ShadeTest, EyeDistances)
{
    struct Case {
        int dx, dy;
        std::int32_t distance;
    };
    // The result is never below 100 and drops its fraction: (70, 71) is 99.7 away and gives 100,
    // while (250, 30) is 251.8 away and gives 251.
    const Case cases[] = {{0, 0, 100},   {99, 0, 100},    {70, 71, 100}, {200, 0, 200},
                          {300, 0, 300}, {400, 300, 500}, {250, 1, 250}, {250, 30, 251}};
    scene.settings.eyeX = 5;
    scene.settings.eyeY = 5;
    for (const Case& c : cases)
        EXPECT_EQ(eyeDistance(scene, 5 + c.dx, 5 + c.dy), c.distance) << c.dx << "," << c.dy;
}

TEST_F(ShadeTest, OneDrawPerLandPoint)
{
    struct Case {
        bool night;
        int jitter, height;
        std::int64_t draws;
    };
    // Land takes its draw even with jitter 0 and water takes none even with jitter 2, so the
    // jitter setting does not shift the random sequence.
    const Case cases[] = {
        {false, 0, 100, 1}, {false, 2, 100, 1}, {true, 0, 100, 1}, {false, 2, 1, 0}, {true, 2, 1, 0}};
    for (const Case& c : cases) {
        scene.settings.nightTime = c.night;
        scene.settings.jitter = static_cast<std::uint8_t>(c.jitter);
        mapHeight(scene, 200, 300) = static_cast<std::uint8_t>(c.height);
        scene.randomState = 1234;
        // The colour is ignored, as only the advance of the random state matters here.
        quickViewShade(scene, 200, 300);
        EXPECT_EQ(randomStepsBetween(1234, scene.randomState), c.draws)
            << "night " << c.night << " jitter " << c.jitter << " height " << c.height;
    }
}

TEST_F(ShadeTest, NoiseIsAddedToLand)
{
    // jitter 15 gives noise 0..14 on top of 100 + 15: colours 74..78, and
    // over many points more than one of them.
    scene.settings.jitter = 15;
    mapHeight(scene, 200, 300) = 100;
    int lowest = 255, highest = 0;
    // Colour 74 comes only from noise 0, since 116 div 4 is already 29, and 78 only from noise 13
    // or 14. The loop must be long enough to meet both ends.
    for (int i = 0; i < 200; ++i) {
        const int colour = quickViewShade(scene, 200, 300);
        lowest = std::min(lowest, colour);
        highest = std::max(highest, colour);
    }
    EXPECT_EQ(lowest, 74);
    EXPECT_EQ(highest, 78);
}

TEST_F(ShadeTest, WaterTest)
{
    mapHeight(scene, 10, 20) = 1;
    EXPECT_TRUE(isWater(scene, 10, 20));
    // The plane holds one bit per column, eight to a byte, with rows and columns counted from 1.
    // Byte (10 - 1) / 8 = 1 covers columns 9 to 16, so this also marks columns 11 and 12, which
    // the checks below build on.
    scene.markPlane[20 - 1][(10 - 1) / 8] = 0xFF;
    EXPECT_TRUE(isWater(scene, 10, 20));
    mapHeight(scene, 11, 20) = 100;
    EXPECT_TRUE(isWater(scene, 11, 20)) << "a set scene.markPlane bit makes any height water";
    mapHeight(scene, 12, 20) = 0;
    // Column 12 shares the byte set above, so the mark has to go before height 0 can be seen as
    // land.
    scene.markPlane[20 - 1][(12 - 1) / 8] = 0;
    EXPECT_FALSE(isWater(scene, 12, 20)) << "height 0 is land";
}

TEST_F(ShadeTest, MarchAtTheMargins)
{
    struct Case {
        const char* what;
        int lightX, lightY, lightElevation, column, row;
        int ridgeColumn, ridgeRow, ridgeHeight;  // one raised point, or column 0
        int lightLevel;
    };
    // The far ridge is met after 200 steps, when the ray has climbed from 50 to 250, still below
    // 255, so it takes one level. A vertical light probes its own point again and again under a
    // rising ray and is never blocked.
    const Case cases[] = {
        {"column 3, light (2, 2): one probe, at column 1", 2, 2, 1, 3, 100, 1, 98, 255, 15},
        {"the probe before the stop counts", 1, 1, 1, 2, 100, 1, 99, 255, 15},
        {"a probe at column 0 finds no ground", 2, 0, 1, 2, 100, 0, 0, 0, 16},
        {"a probe at row 514 finds no ground", 0, -2, 1, 100, 512, 0, 0, 0, 16},
        {"a probe at row 0 finds no ground", 0, 1, 1, 100, 1, 0, 0, 0, 16},
        {"a vertical light ends unshadowed", 0, 0, 1, 200, 200, 0, 0, 0, 16},
        {"a vertical light at elevation 3", 0, 0, 3, 200, 200, 0, 0, 0, 16},
        {"a ridge far from the point still shadows", -1, 0, 1, 100, 100, 300, 100, 255, 15},
        {"ground equal to the ray does not shadow", 1, 0, 1, 100, 100, 99, 100, 51, 16},
    };
    for (const Case& c : cases) {
        fillMap(50);
        scene.settings.lightX = static_cast<std::int8_t>(c.lightX);
        scene.settings.lightY = static_cast<std::int8_t>(c.lightY);
        scene.settings.lightElevation = static_cast<std::int8_t>(c.lightElevation);
        // Rows and columns start at 1, so 0 can stand for "no raised point" and must not be
        // written to.
        if (c.ridgeColumn != 0)
            mapHeight(scene, c.ridgeColumn, c.ridgeRow) = static_cast<std::uint8_t>(c.ridgeHeight);
        EXPECT_EQ(shadowMarch(scene, c.column, c.row), c.lightLevel) << c.what;
    }
}

TEST(QuickViewScale, WholeNumberRounding)
{
    struct Case {
        std::int16_t eyeY;
        std::int32_t scale;
    };
    // The values fit 320 + eyeY * 5 / 8 with halves rounded up: 20 gives 332.5 and so 333, while 5
    // gives 323.125 and so 323.
    const Case cases[] = {{20, 333}, {5, 323}, {252, 478}, {507, 637}, {500, 633}};
    for (const Case& c : cases)
        EXPECT_EQ(quickViewScale(c.eyeY), c.scale) << c.eyeY;
}

namespace {

// The march step by step, as stated: step, probe, then the stop test, with
// no ground outside the map and an end once the ray is above any height.
int marchStepByStep(int column, int row)
{
    int lightLevel = 16;
    int c = column;
    int r = row;
    int rayHeight = mapHeight(scene, column, row);
    // The loop needs a positive lightElevation when the light is vertical: the position then never
    // nears a margin, and only the climbing ray brings the end.
    for (;;) {
        c -= scene.settings.lightX;
        r -= scene.settings.lightY;
        rayHeight += scene.settings.lightElevation;
        // The range test stands before the height is read, because a step of 2 can land outside
        // the map.
        const bool inMap = c >= 1 && c <= MAP_COLS && r >= 1 && r <= MAP_ROWS;
        if (inMap && mapHeight(scene, c, r) > rayHeight)
            --lightLevel;
        // Testing after the probe lets a blocked probe at the margin still count. Level 2 is the
        // floor, reached after 14 blocked probes, and at 255 no height can exceed the ray.
        if (c < 2 || r < 2 || c > MAP_COLS - 2 || r > MAP_ROWS - 2 || lightLevel == 2 || rayHeight >= 255)
            return lightLevel;
    }
}

}  // namespace

// Every light vector the editor allows, over a generated map and its margins.
TEST_F(ShadeTest, MarchAgreesWithTheStepByStepRule)
{
    scene.settings.seed = 0;
    scene.settings.grain = 3.4;
    // The seed and the grain have to be set before the map is made from them.
    createMap(scene);
    // Points on and beside every margin, where the stop limits of 2 and the map size less 2 take
    // effect, and a few in the middle.
    const int spots[] = {1, 2, 3, 4, 5, 100, 255, 256, 257, 400, 507, 508, 509, 510, 511, 512};
    // 3 elevations by 5 by 5 directions make 75 lights, among them the vertical one at (0, 0).
    for (int elevation = 1; elevation <= 3; ++elevation) {
        for (int lightX = -2; lightX <= 2; ++lightX) {
            for (int lightY = -2; lightY <= 2; ++lightY) {
                scene.settings.lightX = static_cast<std::int8_t>(lightX);
                scene.settings.lightY = static_cast<std::int8_t>(lightY);
                scene.settings.lightElevation = static_cast<std::int8_t>(elevation);
                for (const int column : spots)
                    for (const int row : spots)
                        ASSERT_EQ(shadowMarch(scene, column, row), marchStepByStep(column, row))
                            << column << "," << row << " light " << lightX << "," << lightY << ","
                            << elevation;
                // The wider grid takes every third row and every seventh column, 171 by 73 points
                // per light, which covers the interior without the cost of visiting each point.
                for (int row = 2; row <= 512; row += 3)
                    for (int column = 2; column <= 510; column += 7)
                        ASSERT_EQ(shadowMarch(scene, column, row), marchStepByStep(column, row))
                            << column << "," << row << " light " << lightX << "," << lightY << ","
                            << elevation;
            }
        }
    }
}
