// flat_polygon.cpp -- one-colour polygons: Bresenham edge walks into the
// edge table and span fills under the depth test.
#include "render/flat_polygon.h"

#include "platform/platform.h"
#include "render/edge_walk.h"

void drawFlatEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // Every point that can change the table, without stepping through the
    // long stretches that lie off the screen.
    walkEdge(table, x1, y1, x2, y2, 0, 0, false);
}

void fillFlatSpans(Scene& scene, EdgeTable& table, std::uint8_t colour, std::int16_t depth)
{
    for (int y = table.topRow; y <= table.bottomRow; ++y) {
        const int leftX = table.leftX[y];
        if (leftX == EDGE_EMPTY)
            continue;
        for (int x = leftX; x <= table.rightX[y]; ++x) {
            if (passesDepthTest(scene, x, y, depth)) {
                scene.depthBuffer[y][x] = depth;
                scene.screen[y * SCREEN_WIDTH + x] = colour;  // unchanged, 0 and above 166 too
            }
        }
    }
}
