// perspective_reference.cpp -- the edge table, both polygon fills and the
// perspective renderer as direct transcriptions of their rules. Written apart
// from the program's versions, even where those read alike (the point
// recording, the clamp), so that a slip in either shows against the other.
#include "render/reference/perspective_reference.h"

#include <cstdlib>
#include <utility>

#include "platform/platform.h"
#include "render/night_sky.h"
#include "render/perspective.h"
#include "render/reference/shading_reference.h"
#include "render/render_palette.h"
#include "scene/scene.h"

namespace {

// Pulls a point to the nearest position in columns 0..319 and rows 0..199, so that sy can index
// the edge table's rows. Columns 0 and 319 and row 199 can hold clamped points, but passes()
// rejects all three, so they bound a span without being drawn.
void clampToScreen(std::int32_t& x, std::int32_t& y)
{
    if (x < 0)
        x = 0;
    if (x > 319)
        x = 319;
    if (y > 199)
        y = 199;
    if (y < 0)
        y = 0;
}

// The tests are independent because the first point after a reset may have to set both ends: from
// 400 and 0, a point at row 50 makes both 50.
void widenRows(EdgeTable& table, std::int16_t y)
{
    if (y > table.bottomRow)
        table.bottomRow = y;
    if (y < table.topRow)
        table.topRow = y;
}

// The two tests are separate so that a row with a single point gets both ends. A row whose points
// all clamp to x 0 leaves rightValue as it was, since rightX starts at 0; its span is column 0
// alone, which passes() rejects.
void recordShaded(EdgeTable& table, std::int32_t x, std::int32_t y, std::int16_t value)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    // Strict: the first point recorded at an extreme x keeps its value.
    if (sx > table.rightX[sy]) {
        table.rightX[sy] = sx;
        table.rightValue[sy] = value;
    }
    if (sx < table.leftX[sy]) {
        table.leftX[sy] = sx;
        table.leftValue[sy] = value;
    }
    widenRows(table, sy);
}

void recordFlat(EdgeTable& table, std::int32_t x, std::int32_t y)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    if (sx > table.rightX[sy])
        table.rightX[sy] = sx;
    if (sx < table.leftX[sy])
        table.leftX[sy] = sx;
    widenRows(table, sy);
}

// A value stepped in whole units: `step` every `period` points, held
// within low..high.
struct ValueStepper {
    std::int32_t value;
    std::int32_t low;
    std::int32_t high;
    std::int32_t step;
    std::int32_t period;
    // Points since the last step; it returns to 0 on reaching period, which must be at least 1.
    std::int32_t counter;
};

// The clamp matters when whole-number division makes the steps run ahead: from 10 to 15 over 7
// points the step is 1 at every point, so the value reaches 15 after five and is held there for
// the last two.
void advance(ValueStepper& s)
{
    if (++s.counter == s.period) {
        s.value += s.step;
        if (s.value > s.high)
            s.value = s.high;
        if (s.value < s.low)
            s.value = s.low;
        s.counter = 0;
    }
}

// A smaller depth is nearer, and the test is strict, so on equal depth the pixel drawn first
// stays. The range checks must come before the buffer read, which they keep in bounds.
bool passes(Scene& scene, int x, int y, std::int16_t depth)
{
    return x >= 1 && x <= 318 && y >= 0 && y <= 198 && scene.depthBuffer[y][x] > depth;
}

// Coordinates stay unclamped here: isVisible() has to see how far off the screen a corner lies,
// and the edges need their true slope.
struct ScreenPoint {
    std::int32_t x;
    std::int32_t y;
};

// The distance d must not be 0; the main loop passes 2 or more. Both quotients truncate toward
// zero. At d 20, a point 10 columns right of the eye and 10 above its level lands at x 3100 / 20 +
// 160 = 315 and y 100 - 800 / 20 = 60.
ScreenPoint project(Scene& scene, std::int32_t column, std::int32_t row, std::int32_t d)
{
    const std::int32_t h = mapHeight(scene, column, row);
    return {((column - scene.settings.eyeX) * 310) / d + 160, 100 - ((h - scene.settings.eyeLevel) * 80) / d};
}

// One coordinate in range is enough: a corner at (400, 100) counts through its y. The bounds are
// exclusive, so 0 itself does not count.
bool isVisible(const ScreenPoint (&corners)[4])
{
    for (const ScreenPoint& p : corners)
        if ((p.x > 0 && p.x < 320) || (p.y > 0 && p.y < 200))
            return true;
    return false;
}

// Indexed by lightX + 2, so lightX must lie in -2..2. The right-hand table is this one mirrored.
constexpr std::int32_t SKY_TOP_LEFT[5] = {5, 10, 15, 20, 20};
constexpr std::int32_t SKY_TOP_RIGHT[5] = {20, 20, 15, 10, 5};
constexpr std::int32_t SKY_BRIGHT = 32;

// Relies on the caller having just reset the table. SKY_DEPTH has to be below DEPTH_FAR for the
// strict depth test to let the sky in, and above a quad's distance for terrain to cover it.
void drawDaySky(Scene& scene, EdgeTable& table)
{
    std::int32_t a = SKY_TOP_LEFT[scene.settings.lightX + 2];
    std::int32_t b = SKY_TOP_RIGHT[scene.settings.lightX + 2];
    std::int32_t c = SKY_BRIGHT;
    std::int32_t d = SKY_BRIGHT;
    // Here a and b are the top corners, c and d the bottom left and right. With lightX -2 the top
    // is 5 and 20 over a bottom of 32; lightY -1 turns that into 32 over 5 and 20.
    if (scene.settings.lightY == -1) {
        c = a;
        d = b;
        a = SKY_BRIGHT;
        b = SKY_BRIGHT;
    }
    const std::int32_t horizon = horizonRow(scene);
    drawShadedEdgeReference(table, 0, 0, 319, 0, a, b);
    drawShadedEdgeReference(table, 319, 0, 319, horizon, b, d);
    drawShadedEdgeReference(table, 319, horizon, 0, horizon, d, c);
    drawShadedEdgeReference(table, 0, horizon, 0, 0, c, a);
    fillShadedSpansReference(scene, table, SKY_DEPTH);
}

// Shades in this order: farLeft, then in full detail farRight, nearRight,
// nearLeft.
void drawQuad(Scene& scene, EdgeTable& table, std::int32_t col, std::int32_t row, std::int16_t dist,
              const ScreenPoint (&q)[4])
{
    const ScreenPoint& farLeft = q[0];
    const ScreenPoint& farRight = q[1];
    const ScreenPoint& nearRight = q[2];
    const ScreenPoint& nearLeft = q[3];
    // The one table serves all quads, so spans left by the previous quad would otherwise widen
    // this one.
    resetEdgeTableReference(table);
    const auto c = static_cast<std::int16_t>(col);
    const auto r = static_cast<std::int16_t>(row);
    const std::int32_t s0 = detailedShadeReference(scene, c, r);
    // Without full detail the far left corner's shade colours the whole quad, and the other three
    // corners are not shaded at all.
    if (!scene.settings.fullDetail) {
        drawFlatEdgeReference(table, farLeft.x, farLeft.y, farRight.x, farRight.y);
        drawFlatEdgeReference(table, farRight.x, farRight.y, nearRight.x, nearRight.y);
        drawFlatEdgeReference(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y);
        drawFlatEdgeReference(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y);
        fillFlatSpansReference(scene, table, static_cast<std::uint8_t>(s0), dist);
        return;
    }
    const std::int32_t s1 = detailedShadeReference(scene, static_cast<std::int16_t>(c + 1), r);
    const std::int32_t s2 =
        detailedShadeReference(scene, static_cast<std::int16_t>(c + 1), static_cast<std::int16_t>(r - 1));
    // The shades are taken in separate statements because C++ does not fix the order in which
    // function arguments are evaluated.
    const std::int32_t s3 = detailedShadeReference(scene, c, static_cast<std::int16_t>(r - 1));
    drawShadedEdgeReference(table, farLeft.x, farLeft.y, farRight.x, farRight.y, s0, s1);
    drawShadedEdgeReference(table, farRight.x, farRight.y, nearRight.x, nearRight.y, s1, s2);
    drawShadedEdgeReference(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y, s2, s3);
    drawShadedEdgeReference(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y, s3, s0);
    fillShadedSpansReference(scene, table, dist);
}

}  // namespace

// Row 400 lies below the screen, so an unused table gives the fills an empty row range. The end
// values are not cleared; leftX at EDGE_EMPTY is what marks a row as unused.
void resetEdgeTableReference(EdgeTable& table)
{
    table.topRow = 400;
    table.bottomRow = 0;
    table.leftX.fill(EDGE_EMPTY);
    table.rightX.fill(0);
}

// Steps one unit at a time along the longer axis, x on a tie, and lets an error term decide when
// the shorter axis moves. Clamping happens per recorded point, not on the ends, so an edge leaving
// the screen keeps its slope.
void drawFlatEdgeReference(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2)
{
    const bool yMajor = std::abs(x2 - x1) < std::abs(y2 - y1);
    std::int32_t major1 = yMajor ? y1 : x1;
    std::int32_t minor1 = yMajor ? x1 : y1;
    std::int32_t major2 = yMajor ? y2 : x2;
    std::int32_t minor2 = yMajor ? x2 : y2;
    // Always walking upward along the major axis makes an edge record the same points whichever
    // end is given first, so quads sharing an edge agree on it.
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const std::int32_t s = minor2 > minor1 ? 1 : -1;
    const std::int32_t length = major2 - major1;
    const std::int32_t m = std::abs(minor2 - minor1);
    // From (0,0) to (5,2) err starts at -1, with diagonal -6 and straight 4, which gives y 0, 0,
    // 1, 1, 2, 2.
    std::int32_t err = 2 * m - length;
    const std::int32_t diagonal = 2 * (m - length);
    const std::int32_t straight = 2 * m;

    std::int32_t major = major1;
    std::int32_t minor = minor1;
    for (std::int32_t i = 0;; ++i) {
        if (yMajor)
            recordFlat(table, minor, major);
        else
            recordFlat(table, major, minor);
        // Leaving after the recording gives length + 1 points, both ends included; a zero-length
        // edge still records its one point.
        if (i == length)
            break;
        ++major;
        if (err >= 0) {
            minor += s;
            err += diagonal;
        } else {
            err += straight;
        }
    }
}

// Walks the same points as drawFlatEdgeReference() while a value moves from value1 toward value2
// in whole steps.
void drawShadedEdgeReference(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                             std::int32_t y2, std::int32_t value1, std::int32_t value2)
{
    const bool yMajor = std::abs(x2 - x1) < std::abs(y2 - y1);
    std::int32_t major1 = yMajor ? y1 : x1;
    std::int32_t minor1 = yMajor ? x1 : y1;
    std::int32_t major2 = yMajor ? y2 : x2;
    std::int32_t minor2 = yMajor ? x2 : y2;
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
        // The values must change places with their ends, or the shading would run backward.
        std::swap(value1, value2);
    }
    const std::int32_t s = minor2 > minor1 ? 1 : -1;
    const std::int32_t length = major2 - major1;
    const std::int32_t m = std::abs(minor2 - minor1);
    std::int32_t err = 2 * m - length;
    const std::int32_t diagonal = 2 * (m - length);
    const std::int32_t straight = 2 * m;

    ValueStepper v{};
    v.high = value1 > value2 ? value1 : value2;
    v.low = value1 > value2 ? value2 : value1;
    std::int32_t vDelta = v.high - v.low;
    const std::int32_t vSign = value1 < value2 ? 1 : -1;
    // Keeps the division below from dividing by zero; the step is set to 0 later for equal values.
    if (vDelta == 0)
        vDelta = 1;
    const std::int32_t n = length == 0 ? 1 : length;
    // A long edge steps by 1 every few points: 10 to 15 over 17 gives period 3. A short one steps
    // at each point by a truncated amount: 10 to 32 over 5 gives step 4 and ends at 30, short of
    // 32.
    if (n > vDelta) {
        v.period = n / vDelta;
        v.step = vSign;
    } else {
        v.period = 1;
        v.step = (vDelta / n) * vSign;
    }
    if (value1 == value2)
        v.step = 0;
    v.value = value1;
    v.counter = 0;

    std::int32_t major = major1;
    std::int32_t minor = minor1;
    for (std::int32_t i = 0;; ++i) {
        const auto value = static_cast<std::int16_t>(v.value);
        if (yMajor)
            recordShaded(table, minor, major, value);
        else
            recordShaded(table, major, minor, value);
        if (i == length)
            break;
        ++major;
        advance(v);
        if (err >= 0) {
            minor += s;
            err += diagonal;
        } else {
            err += straight;
        }
    }
}

// Fills each used row from leftX to rightX inclusive, writing depth and colour together so that
// later quads are tested against what is on the screen.
void fillFlatSpansReference(Scene& scene, EdgeTable& table, std::uint8_t colour, std::int16_t depth)
{
    for (int y = table.topRow; y <= table.bottomRow; ++y) {
        const int leftX = table.leftX[y];
        if (leftX == EDGE_EMPTY)
            continue;
        for (int x = leftX; x <= table.rightX[y]; ++x) {
            if (passes(scene, x, y, depth)) {
                scene.depthBuffer[y][x] = depth;
                scene.screen[y * SCREEN_WIDTH + x] = colour;
            }
        }
    }
}

void fillShadedSpansReference(Scene& scene, EdgeTable& table, std::int16_t depth)
{
    for (int y = table.topRow; y <= table.bottomRow; ++y) {
        const std::int32_t leftX = table.leftX[y];
        if (leftX == EDGE_EMPTY)
            continue;
        const std::int32_t rightX = table.rightX[y];
        // The end values count as unsigned 16-bit.
        const std::int32_t a = static_cast<std::uint16_t>(table.leftValue[y]);
        const std::int32_t b = static_cast<std::uint16_t>(table.rightValue[y]);
        ValueStepper c{};
        std::int32_t delta;
        std::int32_t sign;
        // The two directions differ: rising counts one more than the difference, falling does not.
        // With len 30, 10 to 20 gives delta 11 and period 2, while 20 to 10 gives delta 10 and
        // period 3.
        if (a < b) {
            c.high = b;
            c.low = a;
            delta = b - a + 1;
            sign = 1;
        } else {
            c.high = a;
            c.low = b;
            delta = a - b;
            sign = -1;
        }
        // Counts the pixels strictly between the ends. Two adjacent ends give 0, raised to 1
        // before dividing; a one-pixel span gives -1, whose step has no effect because it comes
        // after the only pixel.
        std::int32_t len = rightX - leftX - 1;
        if (len > delta) {
            // Reached only when both ends are equal, where delta would otherwise divide by zero.
            if (delta < 1) {
                delta = 1;
                sign = 0;
            }
            c.period = len / delta;
            c.step = sign;
        } else {
            if (len == 0)
                len = 1;
            c.period = 1;
            c.step = (delta / len) * sign;
        }
        if (a == b)
            c.step = 0;
        c.value = a;
        c.counter = 0;

        for (std::int32_t x = leftX; x <= rightX; ++x) {
            if (passes(scene, x, y, depth)) {
                scene.depthBuffer[y][x] = depth;
                // The running colour itself becomes 1, not only this pixel.
                if (c.value == 0)
                    c.value = 1;
                // The 1 lasts until the next step, when advance() clamps it back into low..high:
                // falling from 170 to 160 with period 2, the first two pixels are 1 and the third
                // is 160.
                if (c.value > 166)
                    c.value = 1;
                scene.screen[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(c.value);
            }
            // Hidden pixels advance the colour too, so what shows past a nearer quad keeps the
            // shade of its position.
            advance(c);
        }
    }
}

bool drawPerspectiveReference(Scene& scene)
{
    EdgeTable table{};
    for (auto& row : scene.depthBuffer)
        row.fill(DEPTH_FAR);
    // Needed by the day sky, which draws its edges without a reset; drawQuad() does its own.
    resetEdgeTableReference(table);
    setGraphicsMode(scene);
    loadRenderPalette(scene);
    if (scene.settings.nightTime)
        drawNightSky(scene);
    else
        drawDaySky(scene, table);

    // farLeft, farRight, nearRight, nearLeft of the current quad.
    ScreenPoint q[4] = {};
    for (std::int32_t row = MAP_ROWS - 2; row >= 2; --row) {
        const std::int32_t dist = row - scene.settings.eyeY;
        // Seeds the right-hand corners at column 2, which the first pass of the column loop shifts
        // to the left. The limit keeps dist - 1 at 2 or more.
        if (dist > 2) {
            q[1] = project(scene, 2, row, dist);
            q[2] = project(scene, 2, row - 1, dist - 1);
        }
        for (std::int32_t col = 2; col <= MAP_COLS - 2; ++col) {
            // Tested for each column, also in rows too near to draw; a false return leaves the
            // picture partly drawn.
            if (keyPressed())
                return false;
            q[0] = q[1];
            if (dist > 4) {
                q[1] = project(scene, col + 1, row, dist);
                // Must precede the new q[2], since the old near right corner becomes this quad's
                // near left. The shift also happens for quads that are not visible, so the next
                // one still gets correct corners.
                q[3] = q[2];
                q[2] = project(scene, col + 1, row - 1, dist - 1);
                // The far row's distance serves as the depth of the whole quad, so a nearer row
                // overwrites a farther one and quads of one row do not overwrite each other.
                if (isVisible(q))
                    drawQuad(scene, table, col, row, static_cast<std::int16_t>(dist), q);
            }
        }
    }
    return true;
}
