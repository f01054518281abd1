// The perspective renderer in-process: the horizon, the day sky's corner
// colours, the stars at night, the order and number of shade draws, the
// quad colour of polygon mode, the eye at the far end of the map, and a key
// stopping the render.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "render/edge_table.h"
#include "render/night_sky.h"
#include "render/perspective.h"
#include "render/shaded_polygon.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/render_scene.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int TERRAIN_PASS_STEPS = 509 * 509;  // rows 510..2 by columns 2..510

// Rolling hills with lakes at height 1, the same on every run.
void fillHills()
{
    for (int row = 1; row <= MAP_ROWS; ++row) {
        for (int column = 1; column <= MAP_COLS; ++column) {
            const double h =
                60 + 45 * std::sin(column / 23.0) * std::cos(row / 31.0) + (column * 7 + row * 3) % 11;
            mapHeight(scene, column, row) = static_cast<std::uint8_t>(h < 40 ? WATER_HEIGHT : h - 39);
        }
    }
}

class PerspectiveTest : public testing::Test {
   protected:
    void SetUp() override
    {
        headlessReset();
        ASSERT_TRUE(allocateBuffers(scene));
        setDefaults(scene);
        scene.settings.detailedRender = true;
        fillHills();
        previous = fs::current_path();
        fs::current_path(freshDirectory());
    }
    void TearDown() override
    {
        fs::current_path(previous);
        releaseBuffers(scene);
    }

    fs::path previous;
};

// The quads the renderer must draw, counted from the projection and the
// visibility rule on their own.
std::uint64_t visibleQuads()
{
    const auto project = [](int column, int row, int d, int& x, int& y) {
        x = ((column - scene.settings.eyeX) * 310) / d + 160;
        y = 100 - ((mapHeight(scene, column, row) - scene.settings.eyeLevel) * 80) / d;
    };
    std::uint64_t count = 0;
    for (int row = 510; row >= 2; --row) {
        const int dist = row - scene.settings.eyeY;
        if (dist <= 4)
            continue;
        for (int col = 2; col <= 510; ++col) {
            int x[4], y[4];
            project(col, row, dist, x[0], y[0]);
            project(col + 1, row, dist, x[1], y[1]);
            project(col + 1, row - 1, dist - 1, x[2], y[2]);
            project(col, row - 1, dist - 1, x[3], y[3]);
            bool visible = false;
            for (int i = 0; i < 4; ++i)
                visible = visible || (x[i] > 0 && x[i] < 320) || (y[i] > 0 && y[i] < 200);
            count += visible;
        }
    }
    return count;
}

}  // namespace

TEST_F(PerspectiveTest, HorizonRow)
{
    struct Case {
        std::int16_t eyeY, eyeLevel;
        std::int32_t horizon;
    };
    const Case cases[] = {{20, 50, 108}, {507, 300, 8100}, {5, 5, 100}, {255, 300, 194}};
    for (const Case& c : cases) {
        scene.settings.eyeY = c.eyeY;
        scene.settings.eyeLevel = c.eyeLevel;
        EXPECT_EQ(horizonRow(scene), c.horizon) << c.eyeY << " " << c.eyeLevel;
    }
}

// Every pixel the sky kept (depth 800) is the pixel of a shaded quad with the
// expected corner colours, drawn on its own; nothing else is left unreached.
TEST_F(PerspectiveTest, DaySkyCornerColours)
{
    struct Case {
        std::int8_t lightX, lightY;
        int topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {1, -1, 32, 32, 20, 10},  // the defaults: the pair trades places
        {0, 0, 15, 15, 32, 32},  {-2, 1, 5, 20, 32, 32},  {-1, -1, 32, 32, 10, 20},
        {2, 2, 20, 5, 32, 32},   {1, -2, 20, 10, 32, 32},
    };
    for (const bool fullDetail : {false, true}) {
        for (const Case& c : cases) {
            scene.settings.lightX = c.lightX;
            scene.settings.lightY = c.lightY;
            scene.settings.fullDetail = fullDetail;
            ASSERT_TRUE(drawPerspective(scene));
            const auto screen = scene.screen;
            const auto depth = scene.depthBuffer;

            scene.screen.fill(0);
            clearDepthBuffer(scene);
            EdgeTable table;
            resetEdgeTable(table);
            const std::int32_t h = horizonRow(scene);
            drawShadedEdge(table, 0, 0, 319, 0, c.topLeft, c.topRight);
            drawShadedEdge(table, 319, 0, 319, h, c.topRight, c.bottomRight);
            drawShadedEdge(table, 319, h, 0, h, c.bottomRight, c.bottomLeft);
            drawShadedEdge(table, 0, h, 0, 0, c.bottomLeft, c.topLeft);
            fillShadedSpans(scene, table, SKY_DEPTH);

            int skyPixels = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const int i = y * 320 + x;
                    if (depth[y][x] == SKY_DEPTH) {
                        ++skyPixels;
                        ASSERT_EQ(screen[i], scene.screen[i])
                            << int(c.lightX) << " " << int(c.lightY) << " at " << x << "," << y;
                    } else if (depth[y][x] == DEPTH_FAR) {
                        ASSERT_EQ(scene.depthBuffer[y][x], DEPTH_FAR) << x << "," << y;
                        ASSERT_EQ(screen[i], 0) << x << "," << y;
                    } else {
                        ASSERT_GE(depth[y][x], 5);
                        ASSERT_LE(depth[y][x], 505);
                    }
                }
            }
            EXPECT_GT(skyPixels, 5000) << int(c.lightX) << " " << int(c.lightY);
        }
    }
}

// No sky quad at night: where no terrain lies the screen is what the stars
// alone would have drawn from the same random state; terrain covers stars.
TEST_F(PerspectiveTest, NightHasStarsAndNoSkyQuad)
{
    scene.settings.nightTime = true;
    for (const bool fullDetail : {false, true}) {
        scene.settings.fullDetail = fullDetail;
        scene.randomState = 4242;
        scene.screen.fill(0);
        drawNightSky(scene);
        const auto stars = scene.screen;
        scene.randomState = 4242;
        ASSERT_TRUE(drawPerspective(scene));
        int terrain = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int i = y * 320 + x;
                ASSERT_NE(scene.depthBuffer[y][x], SKY_DEPTH);
                if (scene.depthBuffer[y][x] == DEPTH_FAR) {
                    ASSERT_EQ(scene.screen[i], stars[i]) << x << "," << y;
                } else {
                    ++terrain;
                    ASSERT_GE(scene.screen[i], 1) << x << "," << y;  // never a star's grey
                    ASSERT_LT(scene.screen[i], 106) << x << "," << y;
                }
            }
        }
        EXPECT_GT(terrain, 5000);
    }
}

// One shade per drawn quad in polygon mode, four in full detail, none for a
// skipped quad: on land-only maps the random source advances exactly so.
TEST_F(PerspectiveTest, ShadeDrawsFollowTheVisibleQuads)
{
    for (auto& row : scene.heightMap)
        for (auto& height : row)
            height = static_cast<std::uint8_t>(height + 1);
    struct Case {
        std::int16_t eyeX, eyeY, eyeLevel;
    };
    const Case cases[] = {{256, 20, 50}, {256, 20, 300}, {5, 5, 5}, {507, 250, 120}, {100, 480, 60}};
    for (const Case& c : cases) {
        scene.settings.eyeX = c.eyeX;
        scene.settings.eyeY = c.eyeY;
        scene.settings.eyeLevel = c.eyeLevel;
        const std::uint64_t quads = visibleQuads();
        for (const bool fullDetail : {false, true}) {
            scene.settings.fullDetail = fullDetail;
            scene.randomState = 99;
            ASSERT_TRUE(drawPerspective(scene));
            const std::uint64_t draws = (fullDetail ? 4 : 1) * quads;
            EXPECT_EQ(randomStepsBetween(99, scene.randomState, static_cast<std::int64_t>(draws) + 1),
                      static_cast<std::int64_t>(draws))
                << c.eyeX << "," << c.eyeY << "," << c.eyeLevel << (fullDetail ? " full" : " polygon");
        }
    }
}

// One land point on a sea: in polygon mode only the quad whose far-left
// corner it is takes its colour, and every quad has the depth of its far row.
// The sea is 20, or 19 where the point's shadow falls.
TEST_F(PerspectiveTest, PolygonQuadTakesItsFarLeftShade)
{
    for (auto& row : scene.heightMap)
        row.fill(WATER_HEIGHT);
    const int column = 256;
    const int row = 60;
    mapHeight(scene, column, row) = 5;
    scene.settings.eyeLevel = 20;
    scene.settings.jitter = 0;
    const int dist = row - scene.settings.eyeY;
    // Land colour: slopeShade (2 * (4 * -1 + 4 * -1)) div 3 = -5, no shadow.
    const int land = -5 + 40 + 15 - 1 + 28;
    for (const bool fullDetail : {false, true}) {
        scene.settings.fullDetail = fullDetail;
        ASSERT_TRUE(drawPerspective(scene));
        std::set<int> landDepths;
        int landPixels = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int colour = scene.screen[y * 320 + x];
                const int depth = scene.depthBuffer[y][x];
                if (depth > 505)
                    continue;
                if (!fullDetail) {
                    ASSERT_TRUE(colour == 19 || colour == 20 || colour == land)
                        << colour << " at " << x << "," << y;
                }
                if (colour > 20) {
                    ++landPixels;
                    landDepths.insert(depth);
                    // Column 256 is the eye's: its quad starts at screen x 160.
                    if (!fullDetail) {
                        ASSERT_GE(x, 160) << "a quad left of the point took its shade";
                    }
                }
            }
        }
        EXPECT_GT(landPixels, 0);
        // In full detail the quads behind, with the point as a near corner,
        // may show too; here the bump hides its far side.
        EXPECT_TRUE(landDepths.count(dist));
        landDepths.erase(dist);
        landDepths.erase(fullDetail ? dist + 1 : dist);
        EXPECT_TRUE(landDepths.empty());
    }
}

// From eyeY 507 no row lies more than 4 rows ahead: only the sky or the
// stars, every keyboard test still made, and the picture still saved.
TEST_F(PerspectiveTest, EyeAtTheFarEndDrawsOnlySkyOrStars)
{
    scene.settings.eyeY = 507;
    for (const bool night : {false, true}) {
        scene.settings.nightTime = night;
        fs::remove("QUARVEL.RAW");
        const std::uint64_t before = headlessKeyPressedCalls();
        ASSERT_TRUE(renderPerspective(scene)) << night;
        EXPECT_EQ(headlessKeyPressedCalls() - before, TERRAIN_PASS_STEPS);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool skyCell = !night && x >= 1 && x <= 318 && y <= 198;
                ASSERT_EQ(scene.depthBuffer[y][x], skyCell ? SKY_DEPTH : DEPTH_FAR) << x << "," << y;
            }
        }
        const auto saved = readBytes("QUARVEL.RAW");
        ASSERT_EQ(saved.size(), 64000u);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), scene.screen.begin()));
    }
}

TEST_F(PerspectiveTest, KeyStopsTheRenderWithoutAPicture)
{
    struct Case {
        std::uint64_t call;
        bool fullDetail;
    };
    const Case cases[] = {{1, false}, {100000, false}, {150000, true}, {TERRAIN_PASS_STEPS, true}};
    for (const Case& c : cases) {
        scene.settings.fullDetail = c.fullDetail;
        headlessReset();
        const std::uint64_t before = headlessKeyPressedCalls();
        headlessInjectKey(c.call, 'x');
        EXPECT_FALSE(renderPerspective(scene)) << c.call;
        EXPECT_EQ(headlessKeyPressedCalls() - before, c.call);
        EXPECT_TRUE(keyPressed()) << "the key is left waiting";
        EXPECT_FALSE(fs::exists("QUARVEL.RAW")) << c.call;
        discardKeys();
    }
}

TEST_F(PerspectiveTest, CompletedRenderIsSaved)
{
    for (const bool fullDetail : {false, true}) {
        scene.settings.fullDetail = fullDetail;
        const std::uint64_t before = headlessKeyPressedCalls();
        ASSERT_TRUE(renderPerspective(scene));
        EXPECT_EQ(headlessKeyPressedCalls() - before, TERRAIN_PASS_STEPS);
        const auto saved = readBytes("QUARVEL.RAW");
        ASSERT_EQ(saved.size(), 64000u);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), scene.screen.begin()));
        EXPECT_FALSE(keyPressed());
    }
}
