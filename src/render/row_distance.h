// row_distance.h -- the night's eyeDistance of the points of one map row,
// column after column, without a square root for each.
//
// Along a row the squared distance dx^2 + dy^2 grows by 2 dx + 1 from one
// column to the next, and its square root moves by at most 1 (the points
// are 1 apart), so its whole part moves by at most 1 too: a comparison or
// two with the next square keeps it exact.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/scene.h"

struct RowDistance {
    std::int32_t dx;       // column - eyeX
    std::int32_t squared;  // dx^2 + dy^2
    std::int32_t root;     // whole part of its square root
};

// The state at map point (column, row).
inline RowDistance startRowDistance(Scene& scene, int column, int row)
{
    const std::int32_t dx = column - scene.settings.eyeX;
    const std::int32_t dy = row - scene.settings.eyeY;
    RowDistance walk{dx, dx * dx + dy * dy, 0};
    // The floating root, corrected to the exact whole part.
    walk.root = static_cast<std::int32_t>(std::sqrt(static_cast<double>(walk.squared)));
    while (walk.root * walk.root > walk.squared)
        --walk.root;
    while ((walk.root + 1) * (walk.root + 1) <= walk.squared)
        ++walk.root;
    return walk;
}

// eyeDistance of the point the walk stands on: at least 100 (which also
// covers the eye's own point, whose 0 counts as 1).
inline std::int32_t rowEyeDistance(const RowDistance& walk)
{
    return walk.root < 100 ? 100 : walk.root;
}

// On to the next column.
inline void nextColumn(RowDistance& walk)
{
    walk.squared += 2 * walk.dx + 1;
    ++walk.dx;
    if (walk.root * walk.root > walk.squared)
        --walk.root;
    else if ((walk.root + 1) * (walk.root + 1) <= walk.squared)
        ++walk.root;
}
