// The free camera: at heading 0 from a map point it draws the renders along
// the rows byte for byte in all three modes; at quarter turns a point lands
// where worked out by hand; nearer terrain stays in front at every heading;
// and a tenth of a degree of turn changes few pixels at any heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/flight.h"
#include "render/free_camera.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

using Screen = std::array<std::uint8_t, SCREEN_BYTES>;

enum class Mode { quick, polygon, full };

void setMode(Mode mode)
{
    scene.settings.detailedRender = mode != Mode::quick;
    scene.settings.fullDetail = mode == Mode::full;
}

Screen freeFrame(const Camera& camera, std::uint32_t state)
{
    drawFlightFrame(scene, camera, state);
    return scene.screen;
}

Screen designFrame(std::uint32_t state)
{
    drawFlightFrame(scene, state);
    return scene.screen;
}

int differingPixels(const Screen& a, const Screen& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The pixels of b found in a neither at their own place nor one pixel to
// either side in the same row: a small turn moves the picture sideways by
// part of a pixel, which this forgives, and tears, holes and jumps of
// colour, which it counts.
int tornPixels(const Screen& a, const Screen& b)
{
    int n = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
            const bool found =
                b[i] == a[i] || (x > 0 && b[i] == a[i - 1]) || (x + 1 < SCREEN_WIDTH && b[i] == a[i + 1]);
            n += !found;
        }
    return n;
}

Camera degreesCamera(double x, double y, double level, double degrees)
{
    return {static_cast<std::int32_t>(x * CAMERA_CELL), static_cast<std::int32_t>(y * CAMERA_CELL),
            static_cast<std::int32_t>(level * CAMERA_CELL), headingOfDegrees(degrees)};
}

class FreeCamera : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        scene.settings.seed = 1234;
        scene.settings.grain = 2.0;
        createMap(scene);
        prepareData(scene);
    }
};

TEST(FreeCameraTurn, QuarterTurnsAreExactAndEveryTurnIsAUnitVector)
{
    const ViewTurn none = viewTurn(0);
    EXPECT_EQ(none.cos, TURN_UNIT);
    EXPECT_EQ(none.sin, 0);
    EXPECT_EQ(viewTurn(9000).cos, 0);
    EXPECT_EQ(viewTurn(9000).sin, TURN_UNIT);
    EXPECT_EQ(viewTurn(18000).cos, -TURN_UNIT);
    EXPECT_EQ(viewTurn(27000).sin, -TURN_UNIT);
    EXPECT_EQ(viewTurn(-9000).sin, -TURN_UNIT);
    for (int heading = 0; heading < HEADING_TURN; heading += 7) {
        const ViewTurn t = viewTurn(heading);
        const double length =
            static_cast<double>(t.cos * t.cos + t.sin * t.sin) / (double(TURN_UNIT) * TURN_UNIT);
        ASSERT_NEAR(length, 1.0, 4.0 / TURN_UNIT) << heading;
    }
    EXPECT_EQ(viewTurn(3000).sin, TURN_UNIT / 2);  // sin 30 degrees
    EXPECT_EQ(headingOfDegrees(-90), 27000);
    EXPECT_EQ(headingOfDegrees(360.004), 0);
}

// A point on a ramp (height column div 4) seen from an eye at its own level,
// worked out by hand: at heading 90 the view looks towards increasing
// columns with increasing rows on the left, at 180 towards decreasing rows,
// at 270 towards decreasing columns with increasing rows on the right.
TEST(FreeCameraTurn, ARampPointLandsWhereWorkedOutByHand)
{
    struct Case {
        double eyeX, eyeY, degrees;
        int column, row;
        int x, y;  // X = across * 310 div forward + 160, Y = 100 - (h - level) * 80 div forward
    };
    // Level 50 throughout; h = column div 4.
    const Case cases[] = {
        {200, 256, 90, 300, 256, 160, 80},  // forward 100, across 0, h 75: Y = 100 - 2000 div 100
        {200, 256, 90, 300, 246, 191, 80},  // across 10 (the row before lies to the right): X = 160 + 31
        {256, 400, 180, 266, 300, 129,
         88},  // forward 100, across -10: X = 160 - 31; h 66: Y = 100 - 1280 div 100
        {300, 256, 270, 200, 246, 129, 100},  // forward 100, across -10; h 50 at the eye's level
        {300, 256, 270, 250, 266, 222, 100 - (62 - 50) * 80 / 50},  // forward 50, across 10: 3100 div 50 = 62
    };
    for (const Case& c : cases) {
        const Camera camera = degreesCamera(c.eyeX, c.eyeY, 50, c.degrees);
        const ViewPoint v = viewOf(camera, viewTurn(camera.heading), c.column, c.row);
        const ViewScreenPoint p = projectView(camera, v, c.column / 4);
        EXPECT_EQ(p.x, c.x) << c.degrees << " " << c.column << "," << c.row;
        EXPECT_EQ(p.y, c.y) << c.degrees << " " << c.column << "," << c.row;
    }
}

// At heading 0 from a map point the free camera is the render along the
// rows: the eyes of the panel's defaults, both ends of its bounds, mixed
// corners, by day and night, with several light vectors, jitter 0 and 2.
TEST_F(FreeCamera, AtHeadingZeroFromAMapPointItDrawsTheRenderAlongTheRows)
{
    struct Eye {
        int x, y, level, lightX, lightY;
    };
    const Eye eyes[] = {
        {256, 20, 50, 1, -1}, {5, 5, 5, -2, 1},       {507, 507, 300, 2, 0}, {5, 507, 300, 0, -1},
        {507, 5, 5, -1, 2},   {120, 300, 150, 1, -2}, {256, 498, 40, 0, 0},
    };
    for (const Mode mode : {Mode::quick, Mode::polygon, Mode::full}) {
        setMode(mode);
        for (const Eye& eye : eyes) {
            for (const int jitter : {0, 2}) {
                for (const bool night : {false, true}) {
                    scene.settings.eyeX = static_cast<std::int16_t>(eye.x);
                    scene.settings.eyeY = static_cast<std::int16_t>(eye.y);
                    scene.settings.eyeLevel = static_cast<std::int16_t>(eye.level);
                    scene.settings.lightX = static_cast<std::int8_t>(eye.lightX);
                    scene.settings.lightY = static_cast<std::int8_t>(eye.lightY);
                    scene.settings.jitter = static_cast<std::uint8_t>(jitter);
                    scene.settings.nightTime = night;
                    const Screen expected = designFrame(77);
                    const std::uint32_t stateAfter = scene.randomState;
                    const Screen got = freeFrame(cameraOf(scene.settings), 77);
                    ASSERT_EQ(differingPixels(got, expected), 0)
                        << "mode " << int(mode) << " eye " << eye.x << "," << eye.y << "," << eye.level
                        << " jitter " << jitter << " night " << night;
                    ASSERT_EQ(scene.randomState, stateAfter);
                }
            }
        }
    }
}

// A tenth of a degree of turn at jitter 0 (about half a pixel sideways):
// the torn pixels, from heading 0 as from any other, stay few (under 4 % of
// the screen; the plain count of changed pixels is up to 17 % in full
// detail, the sub-pixel shift of a finely textured picture), and the step
// from heading 0 is no larger than twice the largest step between turned
// headings: the frame at heading 0 is no seam. 45 degrees is where the walk
// changes axis.
TEST_F(FreeCamera, ATenthOfADegreeChangesFewPixelsAtEveryHeading)
{
    scene.settings.jitter = 0;
    for (const Mode mode : {Mode::quick, Mode::polygon, Mode::full}) {
        setMode(mode);
        const auto change = [](double degrees) {
            const Screen a = freeFrame(degreesCamera(256, 256, 120, degrees), 5);
            const Screen b = freeFrame(degreesCamera(256, 256, 120, degrees + 0.1), 5);
            return tornPixels(a, b);
        };
        int largestTurned = 0;
        for (const double degrees : {17.3, 44.95, 90.0, 133.0, 200.0, 271.1, 315.0}) {
            const int n = change(degrees);
            EXPECT_LT(n, SCREEN_BYTES * 4 / 100) << int(mode) << " at " << degrees;
            largestTurned = std::max(largestTurned, n);
        }
        const int fromZero = change(0.0);
        const int toZero = change(-0.1);
        EXPECT_LT(fromZero, SCREEN_BYTES * 4 / 100) << int(mode);
        EXPECT_LE(fromZero, 2 * largestTurned) << int(mode);
        EXPECT_LE(toZero, 2 * largestTurned) << int(mode);
    }
}

// Two peaks one behind the other along the view, at every fifteenth degree
// of a full turn and between: below the near peak's top the depth buffer holds
// the near peak's depth, though the far peak, taller and wider, stands
// behind it there (as a render without the near peak shows).
TEST(FreeCameraTurn, TheNearerPeakStaysInFrontAtEveryHeading)
{
    headlessReset();
    ASSERT_TRUE(allocateBuffers(scene));
    setDefaults(scene);
    setMode(Mode::polygon);
    scene.settings.jitter = 0;
    const auto pyramid = [](int cx, int cy, int top, int radius) {
        for (int row = 1; row <= MAP_ROWS; ++row)
            for (int column = 1; column <= MAP_COLS; ++column) {
                const int reach = std::max(std::abs(column - cx), std::abs(row - cy));
                std::uint8_t& here = mapHeight(scene, column, row);
                here = static_cast<std::uint8_t>(std::max<int>(here, top - reach * (top - 10) / radius));
            }
    };
    const auto depthsAt = [] {
        std::array<std::int16_t, 3> depths{};
        for (std::size_t i = 0; i < depths.size(); ++i)
            depths[i] = scene.depthBuffer[30 + 10 * i][160];
        return depths;
    };
    for (int degrees = 0; degrees < 360; degrees += 15) {
        for (const double heading : {double(degrees), degrees + 6.1}) {
            const ViewTurn turn = viewTurn(headingOfDegrees(heading));
            const double fx = static_cast<double>(turn.sin) / TURN_UNIT;  // the view direction on the map
            const double fy = static_cast<double>(turn.cos) / TURN_UNIT;
            // The near peak on a map point 60 cells ahead, the eye placed to
            // look straight at it; the far one 80 cells further on.
            const int nearX = static_cast<int>(std::lround(256 + 60 * fx));
            const int nearY = static_cast<int>(std::lround(256 + 60 * fy));
            const Camera camera = degreesCamera(nearX - 60 * fx, nearY - 60 * fy, 100, heading);
            for (auto& row : scene.heightMap)
                row.fill(10);
            pyramid(static_cast<int>(std::lround(256 + 140 * fx)),
                    static_cast<int>(std::lround(256 + 140 * fy)), 250, 40);
            scene.randomState = 1;
            drawFreePerspective(scene, camera);
            const auto farOnly = depthsAt();
            pyramid(nearX, nearY, 160, 20);  // top at (160, 100 - 60 * 80 div 60) = (160, 20)
            drawFreePerspective(scene, camera);
            const auto both = depthsAt();
            for (std::size_t i = 0; i < both.size(); ++i) {
                EXPECT_GT(farOnly[i], 120 * 32) << heading << " row " << 30 + 10 * i;
                EXPECT_LT(farOnly[i], 145 * 32) << heading << " row " << 30 + 10 * i;
                EXPECT_GT(both[i], 50 * 32) << heading << " row " << 30 + 10 * i;
                EXPECT_LT(both[i], 62 * 32) << heading << " row " << 30 + 10 * i;
            }
        }
    }
    releaseBuffers(scene);
}

// Over flat land the quick view's lower screen is all land at every
// heading: the column narrowing drops no line that comes back onto the
// screen (a line of points moves away from its vanishing point as it comes
// nearer, towards the screen when that point lies off it).
TEST(FreeCameraTurn, TheQuickViewLeavesNoHolesAtAnyHeading)
{
    headlessReset();
    ASSERT_TRUE(allocateBuffers(scene));
    setDefaults(scene);
    setMode(Mode::quick);
    for (auto& row : scene.heightMap)
        row.fill(30);
    for (const auto& [x, y] : {std::pair{256.0, 256.0}, std::pair{150.5, 300.25}}) {
        for (int degrees = 0; degrees < 360; degrees += 15) {
            // Ground 30 below the eye up to 80 cells ahead lands on rows 130 and lower.
            const Screen screen = freeFrame(degreesCamera(x, y, 60, degrees + 0.5), 1);
            int sky = 0;
            for (int row = 130; row < 190; ++row)
                for (int column = 0; column < SCREEN_WIDTH; ++column)
                    sky += screen[static_cast<std::size_t>(row * SCREEN_WIDTH + column)] < 46;
            EXPECT_EQ(sky, 0) << x << "," << y << " at " << degrees + 0.5;
        }
    }
    releaseBuffers(scene);
}

// The day sky's corners follow the light as the screen sees it: a quarter
// turn gives the table's colours of the turned light vector.
TEST(FreeCameraTurn, TheSkyCornersFollowTheHeading)
{
    SceneSettingsRecord settings{};
    settings.lightX = 1;
    settings.lightY = -1;
    const SkyCorners zero = freeSkyCorners(settings, viewTurn(0));
    EXPECT_EQ(zero.topLeft, 32);
    EXPECT_EQ(zero.topRight, 32);
    EXPECT_EQ(zero.bottomLeft, 20);
    EXPECT_EQ(zero.bottomRight, 10);
    // Turned 90 degrees the light (1, -1) lies across lightX cos - lightY sin
    // = 1 and along lightX sin + lightY cos = 1: the table's lightX 1 untraded.
    const SkyCorners quarter = freeSkyCorners(settings, viewTurn(9000));
    EXPECT_EQ(quarter.topLeft, 20);
    EXPECT_EQ(quarter.topRight, 10);
    EXPECT_EQ(quarter.bottomLeft, 32);
    EXPECT_EQ(quarter.bottomRight, 32);
    // Half a turn: across -1, along 1.
    const SkyCorners half = freeSkyCorners(settings, viewTurn(18000));
    EXPECT_EQ(half.topLeft, 10);
    EXPECT_EQ(half.topRight, 20);
    EXPECT_EQ(half.bottomLeft, 32);
}

}  // namespace
