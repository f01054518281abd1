// shading_reference.h -- both shadings written the plain way: a march that
// probes every step, a colour worked out from scratch at every call. Kept to
// check the program's own shading against (tests and benchmarks only).
#pragma once

#include <cstdint>

#include "scene/scene.h"

// The day's lightLevel of a point (2..16), one probe per step until the
// march leaves the margin, meets its fourteenth blocked probe or the ray
// climbs past every possible height. Probes off the map find no ground.
std::uint8_t shadowMarchReference(Scene& scene, int column, int row);

// quickViewShade and detailedShade, each from scratch, with the same draws.
std::uint8_t quickViewShadeReference(Scene& scene, std::int16_t column, std::int16_t row);
std::uint8_t detailedShadeReference(Scene& scene, std::int16_t x, std::int16_t y);
