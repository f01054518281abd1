// edge_table.h -- the depth buffer and the per-row span record of the polygon filler.
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene.h"

inline constexpr std::int16_t DEPTH_FAR = 32767;  // a cell no polygon reached
inline constexpr std::int16_t SKY_DEPTH = 800;    // the day sky; terrain is 5..505

// The EdgeTable itself and EDGE_EMPTY are a scene's (scene/scene.h).

// Every depth cell := DEPTH_FAR.
void clearDepthBuffer(Scene& scene);

// topRow 400, bottomRow 0, every leftX 400 and rightX 0; values kept.
void resetEdgeTable(EdgeTable& table);

// Pull a point onto the screen. Nothing is discarded: off-screen parts of an
// edge land on columns 0 and 319 and rows 0 and 199.
inline void clampToScreen(std::int32_t& x, std::int32_t& y)
{
    if (x < 0)
        x = 0;
    if (x > 319)
        x = 319;
    if (y > 199)
        y = 199;
    if (y < 0)
        y = 0;
}

// Pull (x, y) onto the screen and widen its row's span; the strict
// comparisons keep the value of the first point at an extreme x. Inline:
// the edge walks call these once per point, tens of thousands per edge.
inline void recordShadedPoint(EdgeTable& table, std::int32_t x, std::int32_t y, std::int16_t value)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    if (sx > table.rightX[sy]) {
        table.rightX[sy] = sx;
        table.rightValue[sy] = value;
    }
    if (sx < table.leftX[sy]) {
        table.leftX[sy] = sx;
        table.leftValue[sy] = value;
    }
    if (sy > table.bottomRow)
        table.bottomRow = sy;
    if (sy < table.topRow)
        table.topRow = sy;
}

inline void recordFlatPoint(EdgeTable& table, std::int32_t x, std::int32_t y)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    if (sx > table.rightX[sy])
        table.rightX[sy] = sx;
    if (sx < table.leftX[sy])
        table.leftX[sy] = sx;
    if (sy > table.bottomRow)
        table.bottomRow = sy;
    if (sy < table.topRow)
        table.topRow = sy;
}

// The fill window and depth test of both fills: columns 1..318, rows 0..198,
// and the cell strictly deeper than `depth`. Columns 0 and 319 and row 199
// are where off-screen edge points land, so no fill ever writes them.
inline bool passesDepthTest(Scene& scene, int x, int y, std::int16_t depth)
{
    return x >= 1 && x <= 318 && y >= 0 && y <= 198 && scene.depthBuffer[y][x] > depth;
}
