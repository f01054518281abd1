// quarvel.h -- the program's entry, shared by every executable.
#pragma once

// The whole run: console lines, VGA test, buffers, defaults, control panel,
// menu loop, teardown, closing line. Returns the exit code, 0 on every path.
int quarvelMain();
