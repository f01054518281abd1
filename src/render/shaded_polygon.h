// shaded_polygon.h -- Gouraud-shaded polygons over palette indices.
#pragma once

#include <cstdint>

#include "render/edge_table.h"
#include "scene/scene.h"

// Walk the edge (x1, y1)-(x2, y2) with Bresenham's algorithm, stepping the
// value from value1 to value2 in whole units, recording every point.
void drawShadedEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t value1, std::int32_t value2);

// Fill every span at `depth`, the colour stepping from the left value to the
// right; colour 0 and colours above 166 are drawn as 1.
void fillShadedSpans(Scene& scene, EdgeTable& table, std::int16_t depth);
