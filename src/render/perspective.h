// perspective.h -- the polygon and full-detail perspective renderer.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// The screen row onto which height 0 of map row 510 projects.
std::int32_t horizonRow(Scene& scene);

// Draw the sky quad (or the stars) and every terrain quad from the farthest
// row pair to the nearest under the depth buffer, into screen memory. A
// waiting key ends it at once; returns true when it completed.
bool drawPerspective(Scene& scene);
