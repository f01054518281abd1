// shaded_polygon.cpp -- placeholder.
#include "render/shaded_polygon.h"

void drawShadedEdge(EdgeTable&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t)
{
}
void fillShadedSpans(EdgeTable&, std::int16_t) {}
