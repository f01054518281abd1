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
inline ShadePoint shadePointOf(Scene& scene, bool water, int here, int next, int above, int aboveNext,
                               int dayLevel, std::int32_t distance)
{
    const bool night = scene.settings.nightTime;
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
    std::int32_t slopeShade = (2 * (sx * -scene.settings.lightX + sy * scene.settings.lightY)) / 3;
    if (slopeShade < -18)
        slopeShade = -18;
    if (slopeShade > 18)
        slopeShade = 18;
    // All but the noise draw of v (by day the colour offset 28 too).
    if (night)
        point.landTerm = static_cast<std::int16_t>(slopeShade + 23 - scene.settings.halfJitter);
    else  // the shadow darkens in steps of 5
        point.landTerm = static_cast<std::int16_t>(slopeShade + 40 + 5 * (lightLevel / 5) -
                                                   scene.settings.halfJitter + 28);
    return point;
}

}  // namespace

std::uint8_t detailedShade(Scene& scene, std::int16_t x, std::int16_t y)
{
    return detailedShadeDrawn(
        scene, detailedShadePoint(scene, x, y, scene.settings.nightTime ? 15 : shadowMarch(scene, x, y),
                                  settingsEye(scene)));
}

ShadePoint detailedShadePoint(Scene& scene, std::int16_t x, std::int16_t y, std::uint8_t dayLevel,
                              const EyeSpot& eye)
{
    const std::int32_t distance = scene.settings.nightTime ? eyeDistanceFrom(eye, x, y) : 0;
    return shadePointOf(scene, isWater(scene, x, y), slopeHeight(scene, x, y), slopeHeight(scene, x + 1, y),
                        slopeHeight(scene, x, y - 1), slopeHeight(scene, x + 1, y - 1), dayLevel, distance);
}

void detailedShadeRow(Scene& scene, std::int16_t y, std::span<const std::uint8_t, MAP_COLS> dayLevels,
                      std::span<ShadePoint, MAP_COLS> points, const EyeSpot& eye)
{
    // Rows 2..MAP_ROWS and columns 2..MAP_COLS - 1 have all their slope
    // heights on the map.
    const auto& row = scene.heightMap[static_cast<std::size_t>(y - 1)];
    const auto& above = scene.heightMap[static_cast<std::size_t>(y - 2)];
    const bool night = scene.settings.nightTime;
    for (int x = 2; x <= MAP_COLS - 1; ++x) {
        const auto i = static_cast<std::size_t>(x - 1);
        const std::int32_t distance = night ? eyeDistanceFrom(eye, x, y) : 0;
        points[i] = shadePointOf(scene, isWater(scene, x, y), row[i], row[i + 1], above[i], above[i + 1],
                                 dayLevels[i], distance);
    }
}

std::uint8_t detailedShadeDrawn(Scene& scene, const ShadePoint& point)
{
    // Water draws no random number.
    if (point.waterColour != 0)
        return point.waterColour;
    const std::int32_t noise = randomInt(scene, scene.settings.jitter);  // shadeNoise + halfJitter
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
