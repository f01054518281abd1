// shading_reference.cpp -- the shadow march, the eye distance and both
// shadings as direct transcriptions of their rules.
#include "render/reference/shading_reference.h"

#include <cstdlib>

#include "render/shading.h"
#include "scene/random_source.h"
#include "scene/scene.h"

// Follows the ray from the point's own height against the light vector, one map step at a time,
// and takes one level off 16 for each blocked probe.
std::uint8_t shadowMarchReference(Scene& scene, int column, int row)
{
    const int lightX = scene.settings.lightX;
    const int lightY = scene.settings.lightY;
    const int lightElevation = scene.settings.lightElevation;
    int lightLevel = 16;
    int c = column;
    int r = row;
    int rayHeight = mapHeight(scene, column, row);
    for (;;) {
        c -= lightX;
        r -= lightY;
        rayHeight += lightElevation;
        // Ground exactly level with the ray does not block it.
        if (probeHeight(scene, c, r) > rayHeight)
            --lightLevel;
        // Tested after the probe, so the step that leaves the margin still counts: from column 4
        // with lightX 1, columns 3, 2 and 1 are all probed.
        if (c < 2 || r < 2 || c > MAP_COLS - 2 || r > MAP_ROWS - 2 || lightLevel == 2)
            break;
        // No height exceeds 255, so no later probe can be blocked; this is
        // also what ends a vertical light's march.
        if (rayHeight >= 255)
            break;
    }
    return static_cast<std::uint8_t>(lightLevel);
}

// By night no march is made: the level stays 16 and distance dims the colour instead. Water
// returns before the random draw and so uses none.
std::uint8_t quickViewShadeReference(Scene& scene, std::int16_t column, std::int16_t row)
{
    const bool water = isWater(scene, column, row);
    const bool night = scene.settings.nightTime;
    int lightLevel = 16;
    std::int32_t distance = 100;
    if (night)
        distance = eyeDistance(scene, column, row);
    else
        lightLevel = shadowMarchReference(scene, column, row);

    if (water) {
        const int v = night ? (lightLevel * 100) / distance : lightLevel;
        // Level 16 by day gives 14; values under 4 all give 4.
        return static_cast<std::uint8_t>(v < 4 ? 4 : (2 * v) / 3 + 4);
    }
    // Rounds down to a multiple of 5: 16 becomes 15, and 2 to 4 become 0.
    const int lightStep = (lightLevel / 5) * 5;
    // One draw per land point, after the march, also when jitter is 0.
    int landValue = mapHeight(scene, column, row) + lightStep + randomInt(scene, scene.settings.jitter);
    if (landValue > 255)
        landValue = 255;
    if (night)
        landValue = (landValue * 100) / distance;
    // A landValue of 140 gives 81; the cap of 255 keeps the result at 109 or less.
    return static_cast<std::uint8_t>(landValue / 4 + 46);
}

std::uint8_t detailedShadeReference(Scene& scene, std::int16_t x, std::int16_t y)
{
    const bool night = scene.settings.nightTime;
    const std::uint8_t lightLevel = night ? 15 : shadowMarchReference(scene, x, y);
    // The 0 by day is never used as a divisor, since both divisions are made only by night.
    const std::int32_t distance = night ? eyeDistance(scene, x, y) : 0;

    if (isWater(scene, x, y)) {
        // By day levels 2 to 16 give colours 9 to 20.
        const std::int32_t q = night ? (15 * 100) / distance : lightLevel;
        return static_cast<std::uint8_t>((3 * q) / 4 + 8);
    }

    const auto h = [&scene](int column, int row) { return slopeHeight(scene, column, row); };
    // sx is positive where the ground falls towards higher columns, but sy where it rises towards
    // higher rows; hence the opposite signs of lightX and lightY below, which brighten slopes
    // facing the light.
    const auto sx = static_cast<std::int16_t>((h(x, y) - h(x + 1, y)) + (h(x, y - 1) - h(x + 1, y - 1)));
    const auto sy = static_cast<std::int16_t>((h(x, y) - h(x, y - 1)) + (h(x + 1, y) - h(x + 1, y - 1)));
    std::int32_t slopeShade = (2 * (sx * -scene.settings.lightX + sy * scene.settings.lightY)) / 3;
    if (slopeShade < -18)
        slopeShade = -18;
    if (slopeShade > 18)
        slopeShade = 18;
    // Drawn for land only, after the water return; jitter 6 with halfJitter 3 gives -3 to 2.
    const std::int32_t shadeNoise = randomInt(scene, scene.settings.jitter) - scene.settings.halfJitter;

    std::int32_t v;
    if (night)
        v = ((slopeShade + 23 + shadeNoise) * 100) / distance + 17;
    else
        v = slopeShade + 40 + 5 * (lightLevel / 5) + shadeNoise;
    // Flat land by day at level 16 without noise has v 55 and colour 83. The limits below hold
    // noisy results inside GREEN_RANGE.
    std::int32_t colour = v + 28;
    if (colour < 43)
        colour = 43;
    if (colour > 105)
        colour = 105;
    return static_cast<std::uint8_t>(colour);
}
