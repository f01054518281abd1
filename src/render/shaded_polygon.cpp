// shaded_polygon.cpp -- Gouraud-shaded polygons: Bresenham edge walks that
// step a colour index in whole units, and span fills that step it again
// under the depth test.
#include "render/shaded_polygon.h"

#include <cstdlib>
#include <utility>

#include "platform/platform.h"

namespace {

// The whole-unit stepping of a value along n points: `step` every `period`
// points, held within low..high.
struct ValueStepper {
    std::int32_t value;
    std::int32_t low;
    std::int32_t high;
    std::int32_t step;
    std::int32_t period;
    std::int32_t counter;
};

inline void advance(ValueStepper& s)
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

}  // namespace

void drawShadedEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t value1, std::int32_t value2)
{
    // A diagonal or zero-length edge walks along x.
    const bool yMajor = std::abs(x2 - x1) < std::abs(y2 - y1);
    std::int32_t major1 = yMajor ? y1 : x1;
    std::int32_t minor1 = yMajor ? x1 : y1;
    std::int32_t major2 = yMajor ? y2 : x2;
    std::int32_t minor2 = yMajor ? x2 : y2;
    if (major1 > major2) {  // always walk towards the larger major coordinate
        std::swap(major1, major2);
        std::swap(minor1, minor2);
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
    if (vDelta == 0)
        vDelta = 1;
    const std::int32_t n = length == 0 ? 1 : length;
    if (n > vDelta) {  // one unit every period points
        v.period = n / vDelta;
        v.step = vSign;
    } else {  // several units at every point
        v.period = 1;
        v.step = (vDelta / n) * vSign;
    }
    if (value1 == value2)
        v.step = 0;
    v.value = value1;
    v.counter = 0;

    std::int32_t major = major1;
    std::int32_t minor = minor1;
    // Counted, so an edge ending at the top of the 32-bit range still ends.
    for (std::int32_t i = 0;; ++i) {
        const auto value = static_cast<std::int16_t>(v.value);
        if (yMajor)
            recordShadedPoint(table, minor, major, value);
        else
            recordShadedPoint(table, major, minor, value);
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

void fillShadedSpans(EdgeTable& table, std::int16_t depth)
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
        if (a < b) {  // a rising span counts one more than its difference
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
        std::int32_t len = rightX - leftX - 1;  // pixels strictly between the ends
        if (len > delta) {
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
            if (passesDepthTest(x, y, depth)) {
                DepthBuffer[y][x] = depth;
                // The running colour itself becomes 1, not only this pixel.
                if (c.value == 0)
                    c.value = 1;
                if (c.value > 166)
                    c.value = 1;
                screenMemory[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(c.value);
            }
            advance(c);
        }
    }
}
