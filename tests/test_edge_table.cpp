// Depth buffer and edge table: the clamping of points onto the screen, the
// strict comparisons that keep the first value at an extreme x, the reset,
// and the fill window and depth test shared by both fills.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "render/edge_table.h"
#include "render/flat_polygon.h"
#include "render/shaded_polygon.h"
#include "test_scene.h"

namespace {

// A value no fill or recording ever produces, to see what was left alone.
constexpr std::int16_t STALE = -777;
// The colours and values the tests draw with are all 50 or less, so a pixel that still holds 222
// was not written.
constexpr std::uint8_t BACKGROUND = 222;

// The scene lives outside the fixture and carries over from test to test, so SetUp puts back the
// parts used here: the depths and the screen. The table belongs to the fixture and is new for each
// test.
class EdgeTableTest : public testing::Test {
   protected:
    void SetUp() override
    {
        headlessReset();
        // The reset leaves the values alone, so they need known contents of their own; otherwise a
        // test could not tell a recorded value from a leftover.
        table.leftValue.fill(STALE);
        table.rightValue.fill(STALE);
        resetEdgeTable(table);
        clearDepthBuffer(scene);
        scene.screen.fill(BACKGROUND);
    }

    EdgeTable table;
};

}  // namespace

TEST_F(EdgeTableTest, ClearDepthBufferReachesEveryCell)
{
    // SetUp has already cleared the buffer, so without these two marks, in the first and the last
    // cell, a clear that did nothing would pass.
    scene.depthBuffer[0][0] = 5;
    scene.depthBuffer[199][319] = -3;
    clearDepthBuffer(scene);
    for (const auto& row : scene.depthBuffer)
        for (const auto cell : row)
            ASSERT_EQ(cell, DEPTH_FAR);
}

TEST_F(EdgeTableTest, ResetClearsTheSpansButKeepsTheValues)
{
    recordShadedPoint(table, 30, 40, 9);
    recordShadedPoint(table, 60, 41, 12);
    resetEdgeTable(table);
    // An empty range has its top below its bottom: recorded rows lie in 0..199, so the first point
    // brings topRow down from 400, and a table without points gives a fill no row to visit.
    EXPECT_EQ(table.topRow, 400);
    EXPECT_EQ(table.bottomRow, 0);
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(table.leftX[y], EDGE_EMPTY) << y;
        EXPECT_EQ(table.rightX[y], 0) << y;
    }
    EXPECT_EQ(table.leftValue[40], 9);
    EXPECT_EQ(table.rightValue[41], 12);
}

TEST_F(EdgeTableTest, PointsArePulledOntoTheScreen)
{
    struct Case {
        std::int32_t x, y;
        int expectedX, expectedY;
    };
    // Each corner of the screen is reached from outside, twice by values near the limits of 32
    // bits, where arithmetic done before the clamping could overflow.
    const Case cases[] = {
        {-5, 250, 0, 199},
        {400, -3, 319, 0},
        {-2000000000, -2000000000, 0, 0},
        {2000000000, 2000000000, 319, 199},
        {160, 100, 160, 100},
    };
    // topRow and bottomRow gather extremes, so each case needs an empty table: after the first
    // case, on row 199, the second on row 0 would otherwise still find bottomRow at 199.
    for (const Case& c : cases) {
        resetEdgeTable(table);
        recordShadedPoint(table, c.x, c.y, 5);
        EXPECT_EQ(table.topRow, c.expectedY) << c.x << "," << c.y;
        EXPECT_EQ(table.bottomRow, c.expectedY) << c.x << "," << c.y;
        EXPECT_EQ(table.leftX[c.expectedY], c.expectedX) << c.x << "," << c.y;
        EXPECT_EQ(table.rightX[c.expectedY], c.expectedX) << c.x << "," << c.y;
        for (int y = 0; y < 200; ++y) {
            if (y != c.expectedY) {
                ASSERT_EQ(table.leftX[y], EDGE_EMPTY) << c.x << "," << c.y;
            }
        }
    }
}

TEST_F(EdgeTableTest, TheFirstValueAtAnExtremeXStays)
{
    // The second point is neither left nor right of column 10, so its 9 is dropped at both ends.
    recordShadedPoint(table, 10, 50, 7);
    recordShadedPoint(table, 10, 50, 9);
    EXPECT_EQ(table.leftX[50], 10);
    EXPECT_EQ(table.rightX[50], 10);
    EXPECT_EQ(table.leftValue[50], 7);
    EXPECT_EQ(table.rightValue[50], 7);

    // Columns 4 and 12 widen the span and bring the values 1 and 2; the repeats with 3 and 4 only
    // equal the ends and change nothing.
    recordShadedPoint(table, 4, 50, 1);
    recordShadedPoint(table, 12, 50, 2);
    recordShadedPoint(table, 4, 50, 3);
    recordShadedPoint(table, 12, 50, 4);
    EXPECT_EQ(table.leftX[50], 4);
    EXPECT_EQ(table.leftValue[50], 1);
    EXPECT_EQ(table.rightX[50], 12);
    EXPECT_EQ(table.rightValue[50], 2);
}

TEST_F(EdgeTableTest, APointAtColumnZeroSetsOnlyTheLeftEnd)
{
    // An empty row has rightX 0, and 0 is not greater than 0, so the right end is never taken and
    // its value stays stale, though the columns look like a finished span.
    recordShadedPoint(table, 0, 20, 3);
    EXPECT_EQ(table.leftX[20], 0);
    EXPECT_EQ(table.leftValue[20], 3);
    EXPECT_EQ(table.rightX[20], 0);
    EXPECT_EQ(table.rightValue[20], STALE);
}

TEST_F(EdgeTableTest, FlatPointsRecordNoValue)
{
    // Column -9 is clamped to 0 and becomes the left end, 33 the right.
    recordFlatPoint(table, -9, 120);
    recordFlatPoint(table, 33, 120);
    EXPECT_EQ(table.leftX[120], 0);
    EXPECT_EQ(table.rightX[120], 33);
    EXPECT_EQ(table.leftValue[120], STALE);
    EXPECT_EQ(table.rightValue[120], STALE);
    EXPECT_EQ(table.topRow, 120);
    EXPECT_EQ(table.bottomRow, 120);
}

TEST_F(EdgeTableTest, AnEmptyTableFillsNothing)
{
    fillFlatSpans(scene, table, 50, 10);
    fillShadedSpans(scene, table, 10);
    for (const auto pixel : scene.screen)
        ASSERT_EQ(pixel, BACKGROUND);
    for (const auto& row : scene.depthBuffer)
        for (const auto cell : row)
            ASSERT_EQ(cell, DEPTH_FAR);
}

// Strictly greater: an equal depth keeps the pixel, a deeper one yields it.
TEST_F(EdgeTableTest, DepthTestIsStrict)
{
    struct Case {
        std::int16_t held;
        bool written;
    };
    const Case cases[] = {{100, false}, {101, true}, {99, false}, {DEPTH_FAR, true}, {-5, false}};
    for (const bool shaded : {false, true}) {
        for (const Case& c : cases) {
            scene.screen.fill(BACKGROUND);
            scene.depthBuffer[60][70] = c.held;
            resetEdgeTable(table);
            // One point gives a span of one pixel with the same value at both ends, so the shaded
            // fill draws 40 just as the flat one does, and one expectation serves both.
            recordShadedPoint(table, 70, 60, 40);
            if (shaded)
                fillShadedSpans(scene, table, 100);
            else
                fillFlatSpans(scene, table, 40, 100);
            EXPECT_EQ(scene.screen[60 * 320 + 70], c.written ? 40 : BACKGROUND) << c.held;
            EXPECT_EQ(scene.depthBuffer[60][70], c.written ? 100 : c.held) << c.held;
        }
    }
}

// Whatever the polygon, columns 0 and 319 and row 199 keep their pixels and
// depths; row 0 is drawn.
TEST_F(EdgeTableTest, NoFillWritesTheBorderColumnsOrTheLastRow)
{
    for (const bool shaded : {false, true}) {
        scene.screen.fill(BACKGROUND);
        clearDepthBuffer(scene);
        resetEdgeTable(table);
        // The quad encloses the whole screen, so its clamped spans run from 0 to 319 on all 200
        // rows; what stays unpainted is then due to the fill's window and not to the shape.
        const std::int32_t c[4][2] = {{-30000, -5000}, {40000, -6000}, {35000, 9000}, {-42000, 7000}};
        for (int i = 0; i < 4; ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % 4];
            if (shaded)
                drawShadedEdge(table, a[0], a[1], b[0], b[1], 20 + i, 21 + i);
            else
                drawFlatEdge(table, a[0], a[1], b[0], b[1]);
        }
        if (shaded)
            fillShadedSpans(scene, table, 9);
        else
            fillFlatSpans(scene, table, 44, 9);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool border = x == 0 || x == 319 || y == 199;
                // The comparison works both ways: a border pixel must be untouched, and an inner
                // pixel must have been painted.
                ASSERT_EQ(scene.screen[y * 320 + x] == BACKGROUND, border) << x << "," << y;
                ASSERT_EQ(scene.depthBuffer[y][x] == DEPTH_FAR, border) << x << "," << y;
            }
        }
    }
}
