// quick_view_reference.h -- the quick view written the plain way, kept to
// check the program's own quick view against (tests and benchmarks only).
#pragma once

#include "scene/scene.h"

// The same screen, random state and keyPressed calls as drawQuickView: one
// shading from scratch per visited point. Returns true when it completed.
bool drawQuickViewReference(Scene& scene);
