// Quick-view renderer: the points visited and the narrowing of the column
// range, the projection of single points, the day sky's bands and margins
// and the night sky under the terrain.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/quick_view.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

class QuickViewTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        scene.settings.jitter = 0;
    }

    // The number of map points drawQuickView visited: one keyPressed each.
    static std::uint64_t visitedPoints()
    {
        const std::uint64_t before = headlessKeyPressedCalls();
        EXPECT_TRUE(drawQuickView(scene));
        return headlessKeyPressedCalls() - before;
    }
};

std::uint8_t pixel(int x, int y)
{
    return scene.screen[static_cast<std::size_t>(y * 320 + x)];
}

// The colour of the day sky's band at screen row y, 0 outside the bands.
int bandColour(int y)
{
    return y >= 10 && y < 190 ? y / 10 + 5 : 0;
}

}  // namespace

TEST_F(QuickViewTest, VisitedPointsWhateverTheHeights)
{
    struct Case {
        std::int16_t eyeX, eyeY;
        std::uint64_t visited;
    };
    // 509 + 4 + 4 + 2 for the eye at column 5, row 507.
    const Case cases[] = {{256, 20, 117901}, {5, 507, 519}};
    for (const Case& c : cases) {
        scene.settings.eyeX = c.eyeX;
        scene.settings.eyeY = c.eyeY;
        for (const int height : {0, 1, 249}) {
            fillMap(static_cast<std::uint8_t>(height));
            EXPECT_EQ(visitedPoints(), c.visited) << c.eyeX << "," << c.eyeY << " height " << height;
        }
        scene.settings.seed = 0;
        createMap(scene);
        EXPECT_EQ(visitedPoints(), c.visited) << c.eyeX << "," << c.eyeY << " generated map";
        scene.settings.nightTime = true;
        EXPECT_EQ(visitedPoints(), c.visited) << c.eyeX << "," << c.eyeY << " at night";
        scene.settings.nightTime = false;
    }
}

// Water draws no random number and land draws one, so a map of water with a
// single land point tells by the draws whether that point was visited.
TEST_F(QuickViewTest, ColumnRangesOfRows)
{
    struct Case {
        const char* what;
        std::int16_t eyeX, eyeY;
        int column, row;
        bool visited;
    };
    const Case cases[] = {
        {"first row from column 2", 256, 20, 2, 512, true},
        {"first row to column 510", 256, 20, 510, 512, true},
        {"second row not before 19", 256, 20, 18, 511, false},
        {"second row from 19", 256, 20, 19, 511, true},
        {"second row to 493", 256, 20, 493, 511, true},
        {"second row not after 493", 256, 20, 494, 511, false},
        {"last row not before 255", 256, 20, 254, 22, false},
        {"last row from 255", 256, 20, 255, 22, true},
        {"last row to 258", 256, 20, 258, 22, true},
        {"last row not after 258", 256, 20, 259, 22, false},
        {"no row nearer than eyeY + 2", 256, 20, 256, 21, false},
        {"eye at 5, 507: first row to 510", 5, 507, 510, 512, true},
        {"eye at 5, 507: row 511 from 4", 5, 507, 4, 511, true},
        {"eye at 5, 507: row 511 not before 4", 5, 507, 3, 511, false},
        {"eye at 5, 507: row 510 to 7", 5, 507, 7, 510, true},
        {"eye at 5, 507: row 510 not after 7", 5, 507, 8, 510, false},
        {"eye at 5, 507: row 509 from 5", 5, 507, 5, 509, true},
        {"eye at 5, 507: row 509 not before 5", 5, 507, 4, 509, false},
        {"eye at 5, 507: row 509 to 6", 5, 507, 6, 509, true},
        {"eye at 5, 507: row 509 not after 6", 5, 507, 7, 509, false},
    };
    for (const Case& c : cases) {
        scene.settings.eyeX = c.eyeX;
        scene.settings.eyeY = c.eyeY;
        fillMap(WATER_HEIGHT);
        mapHeight(scene, c.column, c.row) = 100;
        const std::uint32_t before = scene.randomState;
        ASSERT_TRUE(drawQuickView(scene));
        EXPECT_EQ(randomStepsBetween(before, scene.randomState, 10), c.visited ? 1 : 0) << c.what;
    }
}

// Two land points at d = 100 on a sea below the eye: column eyeX spans screen
// columns 157..160, column eyeX + 1 spans 160..163 and paints 160 last.
TEST_F(QuickViewTest, NeighboursShareTheirBoundaryColumn)
{
    fillMap(WATER_HEIGHT);
    mapHeight(scene, 256, 120) = 201;  // colour (201 + 15) div 4 + 46 = 100, rows 0..60
    mapHeight(scene, 257, 120) = 205;  // colour 101, rows 0..59
    ASSERT_TRUE(drawQuickView(scene));
    const std::uint8_t sky = 8;  // band 3, rows 30..39
    const int expected[] = {sky, 100, 100, 100, 101, 101, 101, 101, sky};
    for (int x = 156; x <= 164; ++x)
        EXPECT_EQ(pixel(x, 30), expected[x - 156]) << "screen column " << x;
    EXPECT_EQ(pixel(160, 60), 100) << "only the left point reaches row 60";
    EXPECT_EQ(pixel(161, 60), 11);
    EXPECT_EQ(pixel(157, 61), 11);
}

TEST_F(QuickViewTest, HeightAtEyeLevelTopsOutOnRow100)
{
    fillMap(50);
    scene.settings.eyeLevel = 50;
    ASSERT_TRUE(drawQuickView(scene));
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(pixel(x, 99), bandColour(99)) << x;
        EXPECT_GE(pixel(x, 100), 46) << x;
        EXPECT_LE(pixel(x, 100), 109) << x;
    }
}

TEST_F(QuickViewTest, DaySkyBandsAndMargins)
{
    struct Case {
        const char* what;
        int height, eyeLevel;
        int skyFirst, skyLast;  // screen rows no terrain reaches
    };
    const Case cases[] = {
        {"a sea far below the eye leaves the top rows", WATER_HEIGHT, 300, 0, 147},
        {"high land above the eye leaves the bottom rows", 249, 5, 82, 199},
    };
    for (const Case& c : cases) {
        fillMap(static_cast<std::uint8_t>(c.height));
        scene.settings.eyeLevel = static_cast<std::int16_t>(c.eyeLevel);
        ASSERT_TRUE(drawQuickView(scene));
        for (int y = c.skyFirst; y <= c.skyLast; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(pixel(x, y), bandColour(y)) << c.what << ": " << x << "," << y;
    }
}

TEST_F(QuickViewTest, StarsOnlyInTheirRowsAtNight)
{
    fillMap(WATER_HEIGHT);
    scene.settings.eyeLevel = 300;  // no terrain above screen row 148
    scene.settings.nightTime = true;
    const std::uint32_t before = scene.randomState;
    ASSERT_TRUE(drawQuickView(scene));
    // 351 stars, two draws each, and none for the sea.
    EXPECT_EQ(randomStepsBetween(before, scene.randomState), 702);
    int stars = 0;
    for (int offset = 0; offset < 148 * 320; ++offset) {
        const std::uint8_t p = scene.screen[static_cast<std::size_t>(offset)];
        if (offset < 3000 || offset > 37999) {
            ASSERT_EQ(p, 0) << offset;
        } else if (p != 0) {
            ASSERT_TRUE(p >= 110 && p <= 165) << offset;
            ++stars;
        }
    }
    EXPECT_LE(stars, 351);
    EXPECT_GT(stars, 330);
}

TEST_F(QuickViewTest, KeyStopsBeforeTheNextPoint)
{
    fillMap(100);  // land everywhere: one draw per point drawn
    headlessInjectKey(500, 'x');
    const std::uint32_t before = scene.randomState;
    EXPECT_FALSE(drawQuickView(scene));
    EXPECT_EQ(randomStepsBetween(before, scene.randomState), 499);
    EXPECT_TRUE(keyPressed()) << "the key is left waiting";
}
