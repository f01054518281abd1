// quarvel.h -- the program's entry, shared by every executable.
#pragma once

#include "scene/scene.h"

// The whole run on the program's one scene (made by the entry, on the
// device): console lines, VGA test, buffers, defaults, control panel, menu
// loop, teardown, closing line. Returns the exit code, 0 on every path.
int quarvelMain(Scene& scene);
