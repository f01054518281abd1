// detailed_shade.cpp -- the colour of one map point for the polygon and
// full-detail modes: shadow, slope towards the light, noise, and by night
// the fall-off with the distance from the eye.
#include "render/detailed_shade.h"

#include "render/shading.h"
#include "terrain/random_source.h"

namespace {

// The slope reads the next column and the previous row; for a point in row 1
// that row lies off the map, so each coordinate is taken to the nearest map
// point.
inline int slopeHeight(int column, int row)
{
    if (column < 1)
        column = 1;
    if (column > MAP_COLS)
        column = MAP_COLS;
    if (row < 1)
        row = 1;
    if (row > MAP_ROWS)
        row = MAP_ROWS;
    return mapHeight(column, row);
}

}  // namespace

std::uint8_t detailedShade(std::int16_t x, std::int16_t y)
{
    return detailedShadeLit(x, y, SceneSettings.nightTime ? 15 : shadowMarch(x, y));
}

std::uint8_t detailedShadeLit(std::int16_t x, std::int16_t y, std::uint8_t lightLevel)
{
    const bool night = SceneSettings.nightTime;
    const std::int32_t distance = night ? eyeDistance(x, y) : 0;

    if (isWater(x, y)) {
        const std::int32_t q = night ? (15 * 100) / distance : lightLevel;
        return static_cast<std::uint8_t>((3 * q) / 4 + 8);
    }

    const auto h = [](int column, int row) { return slopeHeight(column, row); };
    const auto sx = static_cast<std::int16_t>((h(x, y) - h(x + 1, y)) + (h(x, y - 1) - h(x + 1, y - 1)));
    const auto sy = static_cast<std::int16_t>((h(x, y) - h(x, y - 1)) + (h(x + 1, y) - h(x + 1, y - 1)));
    // Division truncates toward zero, also for a slope facing away.
    std::int32_t slopeShade = (2 * (sx * -SceneSettings.lightX + sy * SceneSettings.lightY)) / 3;
    if (slopeShade < -18)
        slopeShade = -18;
    if (slopeShade > 18)
        slopeShade = 18;
    const std::int32_t shadeNoise = randomInt(SceneSettings.jitter) - SceneSettings.halfJitter;

    std::int32_t v;
    if (night)
        v = ((slopeShade + 23 + shadeNoise) * 100) / distance + 17;
    else
        v = slopeShade + 40 + 5 * (lightLevel / 5) + shadeNoise;  // shadow darkens in steps of 5
    std::int32_t colour = v + 28;
    if (colour < 43)
        colour = 43;
    if (colour > 105)
        colour = 105;
    return static_cast<std::uint8_t>(colour);
}
