// flat_polygon.h -- polygons in one colour.
#pragma once

#include <cstdint>

#include "render/edge_table.h"
#include "scene/scene.h"

// Walk the edge (x1, y1)-(x2, y2) with Bresenham's algorithm, recording every point.
void drawFlatEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Fill every span with `colour` at `depth`, the colour written unchanged.
void fillFlatSpans(Scene& scene, EdgeTable& table, std::uint8_t colour, std::int16_t depth);
