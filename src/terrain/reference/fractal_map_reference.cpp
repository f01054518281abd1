// fractal_map_reference.cpp -- the generator as a direct transcription: a
// recursive call per square, a function call per edge midpoint. The
// program's createMap must match it byte for byte.
#include "terrain/reference/fractal_map_reference.h"

#include <cstdint>

#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/scene.h"

namespace {

// Screen offset of a map point in the thumbnail whose top left is at column 10, row 10. The row is
// divided down to a whole number before it is multiplied by SCREEN_WIDTH, or pixels would slide
// sideways.
int thumbnailOffset(int x, int y)
{
    return (10 + (y * 100) / MAP_ROWS) * SCREEN_WIDTH + 10 + (x * 100) / MAP_COLS;
}

void displaceMidpoint(Scene& scene, std::uint16_t xa, std::uint16_t ya, std::uint16_t xm, std::uint16_t ym,
                      std::uint16_t xb, std::uint16_t yb)
{
    std::uint8_t& height = mapHeight(scene, xm, ym);
    // A height already set is kept, and no random number is drawn for it, so this test also shapes
    // the random sequence.
    if (!scene.settings.overwriteHeights && height != 0)
        return;
    const int hA = mapHeight(scene, xa, ya);
    const int hB = mapHeight(scene, xb, yb);
    const int length = (ya > yb ? ya - yb : yb - ya) + (xa > xb ? xa - xb : xb - xa);
    // The division is of whole numbers: heights 120 and 85 give 205 / 50 = 4, so grain 4.0.
    if (scene.settings.interactiveGrain)
        scene.settings.grain = static_cast<double>((hA + hB) / 50);

    // Three roundings in this order, never fused (-ffp-contract=off).
    double t = (randomReal(scene) - 0.5) * length;
    t = t * scene.settings.grain;
    double v = (hA + hB) / 2.0 + t;
    if (v < 1.0)
        v = 1.0;
    // Folds the excess back down: 260 becomes 239. Beyond 498 the fold lands below 1, hence the
    // second clamp.
    if (v >= 250.0)
        v = 249.0 - (v - 250.0);
    if (v < 1.0)
        v = 1.0;
    height = static_cast<std::uint8_t>(static_cast<int>(v));
}

void subdivideSquare(Scene& scene, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2)
{
    if (keyPressed())
        return;
    if (x2 - x1 < 2 && y2 - y1 < 2)
        return;
    const auto xm = static_cast<std::uint16_t>((x1 + x2) / 2);
    const auto ym = static_cast<std::uint16_t>((y1 + y2) / 2);

    // The order of the edges fixes which random draw each midpoint gets.
    displaceMidpoint(scene, x1, y1, xm, y1, x2, y1);
    displaceMidpoint(scene, x2, y1, x2, ym, x2, y2);
    displaceMidpoint(scene, x1, y2, xm, y2, x2, y2);
    displaceMidpoint(scene, x1, y1, x1, ym, x1, y2);

    std::uint8_t& centre = mapHeight(scene, xm, ym);
    if (centre == 0) {
        const int sum = mapHeight(scene, x1, y2) + mapHeight(scene, x2, y2) + mapHeight(scene, x2, y1) +
                        mapHeight(scene, x1, y1);
        centre = static_cast<std::uint8_t>(sum / 4);
    }

    // Neighbouring squares share edges, so the order of these calls decides which one sets a
    // shared midpoint.
    subdivideSquare(scene, x1, y1, xm, ym);
    subdivideSquare(scene, xm, ym, x2, y2);
    subdivideSquare(scene, x1, ym, xm, y2);
    subdivideSquare(scene, xm, y1, x2, ym);

    scene.screen[static_cast<std::size_t>(thumbnailOffset(xm, ym))] = mapHeight(scene, xm, ym);
}

}  // namespace

void createMapReference(Scene& scene)
{
    // Zero means not yet set, so old heights must go first.
    for (auto& row : scene.heightMap)
        row.fill(0);
    scene.randomState = static_cast<std::uint32_t>(scene.settings.seed);
    mapHeight(scene, 1, 1) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, 1, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, MAP_COLS, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, MAP_COLS, 1) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    subdivideSquare(scene, 1, 1, MAP_COLS, MAP_ROWS);
}
