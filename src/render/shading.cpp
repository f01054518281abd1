// shading.cpp -- the shadow march and the eye distance.
#include "render/shading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// No height exceeds 255: once the ray is that high no probe can find ground
// above it, so the march may end there (this also ends a vertical light's).
constexpr int RAY_CEILING = 255;

}  // namespace

int stepsToLeave(int start, int step, int last)
{
    const int first = start - step;
    if (first < 2 || first > last)
        return 1;
    if (step > 0)
        return (start - 2) / step + 1;
    if (step < 0)
        return (last - start) / -step + 1;
    return 1 << 20;  // never leaves
}

std::uint8_t shadowMarch(Scene& scene, int column, int row)
{
    const int lightX = scene.settings.lightX;
    const int lightY = scene.settings.lightY;
    const int lightElevation = scene.settings.lightElevation;
    const int startHeight = mapHeight(scene, column, row);

    // The step after which the stop test first holds for the margin, and the
    // step at which the ray reaches the ceiling.
    const int leave =
        std::min(stepsToLeave(column, lightX, MAP_COLS - 2), stepsToLeave(row, lightY, MAP_ROWS - 2));
    // The editor keeps the elevation at 1..3; a march under any other is
    // bounded all the same.
    const int ceiling = lightElevation > 0
                            ? std::max(1, (RAY_CEILING - startHeight + lightElevation - 1) / lightElevation)
                            : 1 << 20;
    const int steps = std::min(leave, ceiling);

    // lightLevel is 16 less the blocked probes, and the march stops when it
    // reaches 2: so it is 16 - min(blocked, 14), however many are counted
    // beyond the fourteenth. That lets the probes be counted four at a time
    // without a branch each.
    constexpr int MOST_BLOCKED = 14;
    int blocked = 0;
    int rayHeight = startHeight;
    // Every step before the last lies inside the margin, so inside the map.
    const std::uint8_t* probe = &mapHeight(scene, column, row);
    const std::ptrdiff_t stride = -std::ptrdiff_t{lightY} * MAP_COLS - lightX;
    int k = 1;
    for (; k + 4 <= steps; k += 4) {
        blocked += (probe[stride] > rayHeight + lightElevation) +
                   (probe[2 * stride] > rayHeight + 2 * lightElevation) +
                   (probe[3 * stride] > rayHeight + 3 * lightElevation) +
                   (probe[4 * stride] > rayHeight + 4 * lightElevation);
        probe += 4 * stride;
        rayHeight += 4 * lightElevation;
        if (blocked >= MOST_BLOCKED)
            return 2;
    }
    for (; k < steps; ++k) {
        probe += stride;
        rayHeight += lightElevation;
        blocked += *probe > rayHeight;
    }
    // The last step: the probe that leaves the margin still counts (outside
    // the map there is no ground); a ray at the ceiling finds none.
    if (leave < ceiling) {
        rayHeight += lightElevation;
        blocked += probeHeight(scene, column - steps * lightX, row - steps * lightY) > rayHeight;
    }
    return static_cast<std::uint8_t>(16 - std::min(blocked, MOST_BLOCKED));
}

std::int32_t eyeDistance(Scene& scene, int column, int row)
{
    const std::int32_t dy = std::abs(row - scene.settings.eyeY);
    const std::int32_t dx = std::abs(column - scene.settings.eyeX);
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

std::int32_t eyeDistanceFrom(const EyeSpot& eye, int column, int row)
{
    const std::int64_t dx = std::int64_t{column} * EYE_CELL - eye.x;
    const std::int64_t dy = std::int64_t{row} * EYE_CELL - eye.y;
    const std::int64_t s = dx * dx + dy * dy;
    // The whole part of sqrt(s) / EYE_CELL is that of floor(sqrt(s)) / EYE_CELL.
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(s)));
    while (root * root > s)
        --root;
    while ((root + 1) * (root + 1) <= s)
        ++root;
    const auto distance = static_cast<std::int32_t>(root / EYE_CELL);
    return distance < 100 ? 100 : distance;
}
