// fractal_map_reference.h -- the generator written the plain way, one
// recursive call per square, kept to check the program's own generator
// against (tests and benchmarks only).
#pragma once

#include "scene/scene.h"

// The same map, thumbnail pixels, random state and keyPressed calls as
// createMap, by the direct recursion.
void createMapReference(Scene& scene);
