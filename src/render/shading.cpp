// shading.cpp -- the shadow march and the eye distance.
#include "render/shading.h"

#include <cmath>

std::uint8_t shadowMarch(int column, int row)
{
    const int lightX = SceneSettings.lightX;
    const int lightY = SceneSettings.lightY;
    const int lightElevation = SceneSettings.lightElevation;
    std::uint8_t lightLevel = 16;
    int c = column;
    int r = row;
    std::int16_t rayHeight = mapHeight(column, row);
    for (;;) {
        c -= lightX;
        r -= lightY;
        rayHeight = static_cast<std::int16_t>(rayHeight + lightElevation);
        if (probeHeight(c, r) > rayHeight)
            --lightLevel;
        // No height exceeds 255, so once the ray is that high no later probe
        // can find ground above it; this also ends a vertical light's march.
        if (c < 2 || r < 2 || c > MAP_COLS - 2 || r > MAP_ROWS - 2 || lightLevel == 2 ||
            rayHeight >= 255)
            return lightLevel;
    }
}

std::int32_t eyeDistance(int column, int row)
{
    const std::int32_t dy = std::abs(row - SceneSettings.eyeY);
    const std::int32_t dx = std::abs(column - SceneSettings.eyeX);
    std::int32_t s = dy * dy + dx * dx;
    if (s < 1)
        s = 1;
    // The whole part of the root, exact: correct the floating estimate.
    auto root = static_cast<std::int32_t>(std::sqrt(static_cast<double>(s)));
    while (root * root > s)
        --root;
    while ((root + 1) * (root + 1) <= s)
        ++root;
    return root < 100 ? 100 : root;
}
