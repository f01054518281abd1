// Shaded and flat polygons: the Bresenham walks with their exchanges and
// whole-unit value steps, the span fills with their colour rules, and whole
// quads through the depth buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "render/edge_table.h"
#include "render/flat_polygon.h"
#include "render/shaded_polygon.h"
#include "test_scene.h"

namespace {

// Polygons are drawn in two stages: edge walks record each row's leftmost and rightmost x, and for
// shaded edges the colour value there, in an EdgeTable, and a span fill then paints the recorded
// rows through the depth buffer. The tests check the stages apart, by reading the table after an
// edge or by filling a span set by hand, and then together on whole quads. The table gathers edges
// until it is reset, while screen and depth buffer belong to the shared scene, so a case that
// reuses them must first clear what it relies on. The background colour differs from every colour
// the tests expect a fill to write.
constexpr std::uint8_t BACKGROUND = 222;

class PolygonTest : public testing::Test {
   protected:
    // The table is new for each test, but the scene outlives them, so its depths and pixels must
    // be wiped here or a test would see the polygons of the one before.
    void SetUp() override
    {
        headlessReset();
        table.leftValue.fill(-1);
        table.rightValue.fill(-1);
        resetEdgeTable(table);
        clearDepthBuffer(scene);
        scene.screen.fill(BACKGROUND);
    }

    // Rows lie one after another, 320 bytes each: pixel(5, 77) reads index 24645. There is no
    // range check, so x = -1 would read the end of the row above.
    std::uint8_t pixel(int x, int y) const { return scene.screen[y * 320 + x]; }

    EdgeTable table;
};

struct Point {
    int x, y;
};

// The rows' spans a set of points leaves: leftmost and rightmost x per row
// (a row whose points all lie at x = 0 keeps rightX 0).
void expectSpans(const EdgeTable& table, const std::vector<Point>& points, const char* name)
{
    // With no points at all these starting values stand, so an untouched table is expected to hold
    // topRow 400 and bottomRow 0.
    int top = 400;
    int bottom = 0;
    // Every row is compared, not just those with points, so a stray entry beyond the edge's own
    // rows fails too.
    for (int y = 0; y < 200; ++y) {
        int left = EDGE_EMPTY;
        int right = 0;
        for (const Point& p : points) {
            if (p.y != y)
                continue;
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        EXPECT_EQ(table.leftX[y], left) << name << " row " << y;
        EXPECT_EQ(table.rightX[y], right) << name << " row " << y;
    }
    EXPECT_EQ(table.topRow, top) << name;
    EXPECT_EQ(table.bottomRow, bottom) << name;
}

}  // namespace

TEST_F(PolygonTest, FlatEdgesVisitTheBresenhamPoints)
{
    // The order of the points is free, since only the extremes per row are compared. In "x major"
    // row 1 holds x = 1 and 2, so leftX[1] is 1 and rightX[1] is 2.
    struct Case {
        const char* name;
        std::int32_t x1, y1, x2, y2;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"x major", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"x major exchanged", 4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"y major", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"diagonal takes x", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"falling minor", 10, 20, 14, 18, {{10, 20}, {11, 19}, {12, 19}, {13, 18}, {14, 18}}},
        {"zero length", 7, 7, 7, 7, {{7, 7}}},
    };
    for (const Case& c : cases) {
        resetEdgeTable(table);
        drawFlatEdge(table, c.x1, c.y1, c.x2, c.y2);
        expectSpans(table, c.points, c.name);
    }
}

// Each case walks along y, one point per row, so every point's value shows
// as its row's leftValue.
TEST_F(PolygonTest, ShadedEdgesStepTheirValuesInWholeUnits)
{
    struct Case {
        const char* name;
        std::int32_t y1, y2, value1, value2;
        std::vector<int> values;  // from row 0 down
    };
    // 15 units over 100 rows give 100 div 15 = 6 points per unit, so 20 is reached at row 90 and
    // held to row 100.
    std::vector<int> slow;
    for (int y = 0; y <= 100; ++y)
        slow.push_back(std::min(5 + y / 6, 20));
    // Both divisions drop their remainder, so a walk may end short of value2: 5 to 20 over 10 rows
    // steps 15 div 10 = 1 and ends at 15, and 3 to 14 over 4 rows steps 2 and ends at 11. The
    // exchanged case starts from row 0 with value2 and gives each unit 10 div 4 = 2 points.
    const Case cases[] = {
        {"one unit per point", 0, 10, 5, 20, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"one unit every six points", 0, 100, 5, 20, slow},
        {"exchanged", 10, 0, 1, 5, {5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1}},
        {"several units per point, held at the end", 0, 4, 3, 14, {3, 5, 7, 9, 11}},
        {"equal values", 0, 3, 9, 9, {9, 9, 9, 9}},
        {"zero length keeps value1", 6, 6, 9, 3, {0, 0, 0, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        // The zero length case expects 0 in the rows above its single point, so the -1 from the
        // set-up must be replaced.
        table.leftValue.fill(0);
        resetEdgeTable(table);
        drawShadedEdge(table, 0, c.y1, 0, c.y2, c.value1, c.value2);
        for (std::size_t y = 0; y < c.values.size(); ++y)
            EXPECT_EQ(table.leftValue[y], c.values[y]) << c.name << " row " << y;
    }
}

TEST_F(PolygonTest, ShadedEdgeAlongXKeepsTheValuesOfItsEnds)
{
    // The edge is given from right to left, and each value must stay with its own end: 1 at x = 10
    // and 5 at x = 0.
    drawShadedEdge(table, 10, 0, 0, 0, 1, 5);
    EXPECT_EQ(table.leftX[0], 0);
    EXPECT_EQ(table.leftValue[0], 5);
    EXPECT_EQ(table.rightX[0], 10);
    EXPECT_EQ(table.rightValue[0], 1);
}

TEST_F(PolygonTest, ShadedSpansFollowTheColourRules)
{
    struct Case {
        const char* name;
        std::int16_t leftX, rightX, a, b;
        std::vector<int> colours;
    };
    // Both lists gain or lose a unit every third pixel and reach their limit at pixel 30, leaving
    // the last ten pixels at the end colour.
    std::vector<int> rising40, falling40;
    for (int k = 0; k < 40; ++k) {
        rising40.push_back(std::min(10 + k / 3, 20));
        falling40.push_back(std::max(20 - k / 3, 10));
    }
    // Every span starts at column 1 or later, so that the pixel to its left, checked below, is
    // still on the row. In "large steps" the colour falls by 19 from 100 to 5, and the next step
    // would pass 3, so it is held there.
    const Case cases[] = {
        {"rising counts one more", 1, 13, 10, 20, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20, 20}},
        {"falling counts the difference",
         1,
         13,
         20,
         10,
         {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 10, 10}},
        {"rising with period 3", 1, 40, 10, 20, rising40},
        {"falling with period 3", 1, 40, 20, 10, falling40},
        {"two pixels", 5, 6, 10, 20, {10, 20}},
        {"large steps", 1, 7, 100, 3, {100, 81, 62, 43, 24, 5, 3}},
        {"both ends 0", 1, 20, 0, 0, std::vector<int>(20, 1)},
        {"both ends 200", 1, 20, 200, 200, std::vector<int>(20, 1)},
        // The running colour becomes 1 and steps on from there.
        {"colour 0 raised and stepped on", 1, 7, 0, 5, {1, 2, 3, 4, 5, 5, 5}},
        {"above 166 falls to 1, then held at low", 1, 4, 170, 160, {1, 160, 160, 160}},
        {"one pixel", 50, 50, 33, 90, {33}},
    };
    for (const Case& c : cases) {
        scene.screen.fill(BACKGROUND);
        // All cases paint row 77 at depth 30, and an equal depth does not overwrite, so old depths
        // would hide the next case.
        clearDepthBuffer(scene);
        resetEdgeTable(table);
        const int y = 77;
        // The span is written straight into the table, which keeps the colour rules apart from the
        // edge walk.
        table.leftX[y] = c.leftX;
        table.rightX[y] = c.rightX;
        table.leftValue[y] = c.a;
        table.rightValue[y] = c.b;
        table.topRow = table.bottomRow = y;
        fillShadedSpans(scene, table, 30);
        for (std::size_t k = 0; k < c.colours.size(); ++k)
            EXPECT_EQ(pixel(c.leftX + static_cast<int>(k), y), c.colours[k]) << c.name << " pixel " << k;
        EXPECT_EQ(pixel(c.leftX - 1, y), BACKGROUND) << c.name;
        EXPECT_EQ(pixel(c.rightX + 1, y), BACKGROUND) << c.name;
    }
}

// A pixel that fails the depth test leaves the running colour as it is.
TEST_F(PolygonTest, HiddenPixelsStillStepButChangeNoColour)
{
    table.leftX[5] = 1;
    table.rightX[5] = 7;
    table.leftValue[5] = 0;
    table.rightValue[5] = 5;
    table.topRow = table.bottomRow = 5;
    // A nearer depth of 3 hides the first pixel from a fill at depth 30.
    scene.depthBuffer[5][1] = 3;
    fillShadedSpans(scene, table, 30);
    // When visible, this span reads 1, 2, 3, 4, 5, 5, 5, because drawing raises 0 to 1 before the
    // step. Hidden, the colour stays 0 and steps to 1, so the row runs one pixel late.
    const int expected[] = {BACKGROUND, 1, 2, 3, 4, 5, 5};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(pixel(1 + k, 5), expected[k]) << k;
}

TEST_F(PolygonTest, FlatFillWritesItsColourUnchanged)
{
    // A shaded span would turn 0 and 200 into 1; a flat fill must not.
    for (const std::uint8_t colour : {0, 200, 255}) {
        clearDepthBuffer(scene);
        resetEdgeTable(table);
        // A single horizontal edge sets both ends of its row, so it is a complete span by itself.
        drawFlatEdge(table, 3, 9, 8, 9);
        fillFlatSpans(scene, table, colour, 12);
        for (int x = 3; x <= 8; ++x)
            EXPECT_EQ(pixel(x, 9), colour) << x;
    }
}

TEST_F(PolygonTest, ElevenByElevenQuadAndItsSecondFill)
{
    const Point corners[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    // Screen and depths are deliberately kept between the rounds: the second fill, at the same
    // depth 7, must lose everywhere, so 50 is expected both times.
    for (const std::uint8_t colour : {50, 60}) {
        resetEdgeTable(table);
        for (int i = 0; i < 4; ++i)
            drawFlatEdge(table, corners[i].x, corners[i].y, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
        fillFlatSpans(scene, table, colour, 7);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
                ASSERT_EQ(pixel(x, y), inside ? 50 : BACKGROUND) << x << "," << y;
                ASSERT_EQ(scene.depthBuffer[y][x], inside ? 7 : DEPTH_FAR) << x << "," << y;
            }
        }
    }
}

TEST_F(PolygonTest, QuadWhollyLeftOfTheScreenDrawsNothing)
{
    const Point corners[4] = {{-50, 10}, {-10, 12}, {-12, 40}, {-48, 38}};
    for (const bool shaded : {false, true}) {
        resetEdgeTable(table);
        for (int i = 0; i < 4; ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % 4];
            if (shaded)
                drawShadedEdge(table, a.x, a.y, b.x, b.y, 40, 60);
            else
                drawFlatEdge(table, a.x, a.y, b.x, b.y);
        }
        for (int y = 0; y < 200; ++y) {
            // The recorded rows have both ends clamped to x = 0, yet the fills below must paint
            // nothing, not even column 0.
            const bool recorded = y >= 10 && y <= 40;
            EXPECT_EQ(table.leftX[y], recorded ? 0 : EDGE_EMPTY) << y;
            EXPECT_EQ(table.rightX[y], 0) << y;
        }
        if (shaded)
            fillShadedSpans(scene, table, 7);
        else
            fillFlatSpans(scene, table, 50, 7);
        for (const auto p : scene.screen)
            ASSERT_EQ(p, BACKGROUND);
    }
}

// An edge tens of thousands of units long is walked in full, at 32-bit
// width: 780 points per row, the first row change after 390 points, so row
// 100 runs from x = -390 to 389 and is the one row that crosses the screen.
TEST_F(PolygonTest, LongEdgesAreWalkedInFull)
{
    drawFlatEdge(table, -39000, 50, 39000, 150);
    EXPECT_EQ(table.topRow, 50);
    EXPECT_EQ(table.bottomRow, 150);
    for (int y = 0; y < 200; ++y) {
        // Rows 50 to 99 lie wholly left of the screen and clamp to 0..0, rows 101 to 150 wholly
        // right and clamp to 319..319. Row 100 alone gets 0..319.
        const int left = y < 50 || y > 150 ? EDGE_EMPTY : y <= 100 ? 0 : 319;
        const int right = y < 100 || y > 150 ? 0 : 319;
        EXPECT_EQ(table.leftX[y], left) << y;
        EXPECT_EQ(table.rightX[y], right) << y;
    }
}
