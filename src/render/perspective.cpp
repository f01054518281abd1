// perspective.cpp -- placeholder.
#include "render/perspective.h"

std::int32_t horizonRow() { return 0; }
bool drawPerspective() { return false; }
bool renderPerspective() { return false; }
