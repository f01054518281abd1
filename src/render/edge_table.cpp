// edge_table.cpp -- the depth buffer's reset and the recording of edge points
// into the per-row spans of the polygon filler.
#include "render/edge_table.h"

namespace {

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

inline void widenRows(EdgeTable& table, std::int16_t y)
{
    if (y > table.bottomRow)
        table.bottomRow = y;
    if (y < table.topRow)
        table.topRow = y;
}

}  // namespace

void clearDepthBuffer()
{
    for (auto& row : DepthBuffer)
        row.fill(DEPTH_FAR);
}

void resetEdgeTable(EdgeTable& table)
{
    table.topRow = 400;
    table.bottomRow = 0;
    table.leftX.fill(EDGE_EMPTY);
    table.rightX.fill(0);
}

void recordShadedPoint(EdgeTable& table, std::int32_t x, std::int32_t y, std::int16_t value)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    // Strict: the first point recorded at an extreme x keeps its value.
    if (sx > table.rightX[sy]) {
        table.rightX[sy] = sx;
        table.rightValue[sy] = value;
    }
    if (sx < table.leftX[sy]) {
        table.leftX[sy] = sx;
        table.leftValue[sy] = value;
    }
    widenRows(table, sy);
}

void recordFlatPoint(EdgeTable& table, std::int32_t x, std::int32_t y)
{
    clampToScreen(x, y);
    const auto sx = static_cast<std::int16_t>(x);
    const auto sy = static_cast<std::int16_t>(y);
    if (sx > table.rightX[sy])
        table.rightX[sy] = sx;
    if (sx < table.leftX[sy])
        table.leftX[sy] = sx;
    widenRows(table, sy);
}
