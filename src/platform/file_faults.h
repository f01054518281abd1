// file_faults.h -- a test-only seam in the file services: writes that stop part way.
//
// Tests use it to see what a save leaves behind when the disk stops taking
// bytes, or the machine dies, in the middle of a picture. The program never
// calls it; unused, it costs one test per written block.
#pragma once

#include <cstddef>

// From now on every writeBlock together moves at most `bytes` more bytes.
// The write that meets the limit moves what still fits and then either
// reports ENOSPC (the fault stays until clearWriteFault, as a full disk
// would), or, with `crash`, kills the process at once with SIGKILL, leaving
// its files as they are at that moment.
void injectWriteFault(std::size_t bytes, bool crash);

// Writes go through whole again.
void clearWriteFault();
