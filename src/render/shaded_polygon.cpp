// shaded_polygon.cpp -- Gouraud-shaded polygons: Bresenham edge walks that
// step a colour index in whole units, and span fills that step it again
// under the depth test.
#include "render/shaded_polygon.h"

#include "platform/platform.h"
#include "render/divide.h"
#include "render/edge_walk.h"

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
    // Every point that can change the table, with its value, without
    // stepping through the long stretches that lie off the screen.
    walkEdge(table, x1, y1, x2, y2, value1, value2, true);
}

void fillShadedSpans(Scene& scene, EdgeTable& table, std::int16_t depth)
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
        // The quotients of these short spans come from a table; a one-pixel
        // span (len -1) divides by -1.
        if (len > delta) {
            if (delta < 1) {
                delta = 1;
                sign = 0;
            }
            c.period = quotient(len, delta);
            c.step = sign;
        } else {
            if (len == 0)
                len = 1;
            c.period = 1;
            c.step = (len == -1 ? -delta : len > 0 ? quotient(delta, len) : delta / len) * sign;
        }
        if (a == b)
            c.step = 0;
        c.value = a;
        c.counter = 0;

        for (std::int32_t x = leftX; x <= rightX; ++x) {
            if (passesDepthTest(scene, x, y, depth)) {
                scene.depthBuffer[y][x] = depth;
                // The running colour itself becomes 1, not only this pixel.
                if (c.value == 0)
                    c.value = 1;
                if (c.value > 166)
                    c.value = 1;
                scene.screen[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(c.value);
            }
            advance(c);
        }
    }
}
