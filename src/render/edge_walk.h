// edge_walk.h -- the Bresenham edge walk of both polygon fills, without
// visiting every point that lands off the screen.
//
// Projected terrain corners lie up to tens of thousands of pixels off the
// screen, and every point of an edge is recorded after it is pulled onto the
// screen's border. Along a stretch pulled onto one border column, only the
// first point of each row can change the table; along a stretch pulled onto
// one border row, only its first point and the first point at its last x;
// and a stretch pulled onto a corner is one point. The walk works out the
// points, values and minor coordinates at those indices directly and records
// exactly those, in order, so the table ends as the full walk leaves it.
#pragma once

#include <cstdint>

#include "render/edge_table.h"

// The walk of drawFlatEdge (shaded false: no values) or drawShadedEdge.
void walkEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t value1, std::int32_t value2, bool shaded);
