// perspective_reference.h -- the polygon filler and the perspective renderer
// written the plain way, kept to check the program's own against (tests and
// benchmarks only).
#pragma once

#include <cstdint>

#include "render/edge_table.h"
#include "scene/scene.h"

// Every edge point walked and recorded one by one, every span pixel tested
// one by one: the same table, screen and depth buffer as the program's.
void resetEdgeTableReference(EdgeTable& table);
void drawFlatEdgeReference(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2);
void drawShadedEdgeReference(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                             std::int32_t y2, std::int32_t value1, std::int32_t value2);
void fillFlatSpansReference(Scene& scene, EdgeTable& table, std::uint8_t colour, std::int16_t depth);
void fillShadedSpansReference(Scene& scene, EdgeTable& table, std::int16_t depth);

// The same screen, random state and keyPressed calls as drawPerspective:
// the whole table reset before each quad, each corner shaded from scratch.
// Returns true when it completed.
bool drawPerspectiveReference(Scene& scene);
