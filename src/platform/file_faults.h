// file_faults.h -- a test-only seam in the file services: writes that stop part
// way, and each step of a save made to fail or to stop.
//
// Tests use it to see what a save leaves behind when the disk stops taking
// bytes, when a step fails, or when the process is killed at a chosen moment.
// The program never calls it; unused, it costs one test per written block and
// one per step.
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

// The steps of a save, in their order. Each is the one system call named.
enum class SaveStep {
    createUnnamed,  // open(O_TMPFILE) in the target's directory
    createNamed,    // mkostemp, where the file system has no unnamed files
    write,          // the first write of the bytes
    setMode,        // fchmod (and fchown) to the mode the picture keeps
    sync,           // fsync of the file
    link,           // linkat of the unnamed file to a temporary name
    rename,         // rename over the target
    syncDirectory,  // fsync of the target's directory
    count,
};

enum class StepFault {
    fail,  // the step reports `error` without doing anything
    stop,  // the process stops itself (SIGSTOP) before the step, for a test
           // to kill it at that moment; the step then runs as usual
};

// From now on, whenever a save reaches `step`, do `fault` (one fault per
// step; a later call replaces it).
void injectStepFault(SaveStep step, StepFault fault, int error);

// Every step runs as usual again.
void clearStepFaults();
