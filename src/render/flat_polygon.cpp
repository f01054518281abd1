// flat_polygon.cpp -- placeholder.
#include "render/flat_polygon.h"

void drawFlatEdge(EdgeTable&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void fillFlatSpans(EdgeTable&, std::uint8_t, std::int16_t) {}
