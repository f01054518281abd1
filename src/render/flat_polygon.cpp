// flat_polygon.cpp -- one-colour polygons: Bresenham edge walks into the
// edge table and span fills under the depth test.
#include "render/flat_polygon.h"

#include <cstdlib>
#include <utility>

#include "platform/platform.h"

void drawFlatEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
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
    }
    const std::int32_t s = minor2 > minor1 ? 1 : -1;
    const std::int32_t length = major2 - major1;
    const std::int32_t m = std::abs(minor2 - minor1);
    std::int32_t err = 2 * m - length;
    const std::int32_t diagonal = 2 * (m - length);
    const std::int32_t straight = 2 * m;

    std::int32_t major = major1;
    std::int32_t minor = minor1;
    // Counted, so an edge ending at the top of the 32-bit range still ends.
    for (std::int32_t i = 0;; ++i) {
        if (yMajor)
            recordFlatPoint(table, minor, major);
        else
            recordFlatPoint(table, major, minor);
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

void fillFlatSpans(EdgeTable& table, std::uint8_t colour, std::int16_t depth)
{
    for (int y = table.topRow; y <= table.bottomRow; ++y) {
        const int leftX = table.leftX[y];
        if (leftX == EDGE_EMPTY)
            continue;
        for (int x = leftX; x <= table.rightX[y]; ++x) {
            if (passesDepthTest(x, y, depth)) {
                DepthBuffer[y][x] = depth;
                screenMemory[y * SCREEN_WIDTH + x] = colour;  // unchanged, 0 and above 166 too
            }
        }
    }
}
