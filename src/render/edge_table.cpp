// edge_table.cpp -- placeholder.
#include "render/edge_table.h"

void clearDepthBuffer() {}
void resetEdgeTable(EdgeTable&) {}
void recordShadedPoint(EdgeTable&, std::int32_t, std::int32_t, std::int16_t) {}
void recordFlatPoint(EdgeTable&, std::int32_t, std::int32_t) {}
