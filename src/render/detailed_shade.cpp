// detailed_shade.cpp -- the colour of one map point for the polygon and
// full-detail modes: shadow, slope towards the light, noise, and by night
// the fall-off with the distance from the eye.
#include "render/detailed_shade.h"

#include "render/shading.h"
#include "scene/random_source.h"

namespace {

// Everything of a point's shading but its noise, from its water test, its
// four slope heights (the point, its next column, the previous row's two),
// its day lightLevel and by night its eyeDistance.
inline ShadePoint shadePointOf(bool water, int here, int next, int above, int aboveNext, int dayLevel,
                               std::int32_t distance)
{
    const bool night = SceneSettings.nightTime;
    const int lightLevel = night ? 15 : dayLevel;
    ShadePoint point{};
    point.distance = static_cast<std::uint16_t>(distance);
    if (water) {
        const std::int32_t q = night ? (15 * 100) / distance : lightLevel;
        point.waterColour = static_cast<std::uint8_t>((3 * q) / 4 + 8);  // 9..20, never 0
        return point;
    }
    const auto sx = static_cast<std::int16_t>((here - next) + (above - aboveNext));
    const auto sy = static_cast<std::int16_t>((here - above) + (next - aboveNext));
    // Division truncates toward zero, also for a slope facing away.
    std::int32_t slopeShade = (2 * (sx * -SceneSettings.lightX + sy * SceneSettings.lightY)) / 3;
    if (slopeShade < -18)
        slopeShade = -18;
    if (slopeShade > 18)
        slopeShade = 18;
    // All but the noise draw of v (by day the colour offset 28 too).
    if (night)
        point.landTerm = static_cast<std::int16_t>(slopeShade + 23 - SceneSettings.halfJitter);
    else  // the shadow darkens in steps of 5
        point.landTerm =
            static_cast<std::int16_t>(slopeShade + 40 + 5 * (lightLevel / 5) - SceneSettings.halfJitter + 28);
    return point;
}

}  // namespace

std::uint8_t detailedShade(std::int16_t x, std::int16_t y)
{
    return detailedShadeDrawn(detailedShadePoint(x, y, SceneSettings.nightTime ? 15 : shadowMarch(x, y)));
}

ShadePoint detailedShadePoint(std::int16_t x, std::int16_t y, std::uint8_t dayLevel)
{
    const std::int32_t distance = SceneSettings.nightTime ? eyeDistance(x, y) : 0;
    return shadePointOf(isWater(x, y), slopeHeight(x, y), slopeHeight(x + 1, y), slopeHeight(x, y - 1),
                        slopeHeight(x + 1, y - 1), dayLevel, distance);
}

void detailedShadeRow(std::int16_t y, std::span<const std::uint8_t, MAP_COLS> dayLevels,
                      std::span<ShadePoint, MAP_COLS> points)
{
    // Rows 2..MAP_ROWS and columns 2..MAP_COLS - 1 have all their slope
    // heights on the map.
    const auto& row = HeightMap[static_cast<std::size_t>(y - 1)];
    const auto& above = HeightMap[static_cast<std::size_t>(y - 2)];
    const bool night = SceneSettings.nightTime;
    for (int x = 2; x <= MAP_COLS - 1; ++x) {
        const auto i = static_cast<std::size_t>(x - 1);
        const std::int32_t distance = night ? eyeDistance(x, y) : 0;
        points[i] =
            shadePointOf(isWater(x, y), row[i], row[i + 1], above[i], above[i + 1], dayLevels[i], distance);
    }
}

std::uint8_t detailedShadeDrawn(const ShadePoint& point)
{
    // Water draws no random number.
    if (point.waterColour != 0)
        return point.waterColour;
    const std::int32_t noise = randomInt(SceneSettings.jitter);  // shadeNoise + halfJitter
    std::int32_t colour;
    if (point.distance != 0)  // night
        colour = ((point.landTerm + noise) * 100) / point.distance + 17 + 28;
    else
        colour = point.landTerm + noise;
    if (colour < 43)
        colour = 43;
    if (colour > 105)
        colour = 105;
    return static_cast<std::uint8_t>(colour);
}
