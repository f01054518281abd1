// window_notices.h -- what a windowed backend shows besides screen memory:
// the failure of a file operation while the program waits on it, the caret
// of line input and what the remake key says. All are presentation only:
// nothing here ever reaches screen memory, a picture file or a dump.
#pragma once

#include <cstdint>
#include <string>

struct WindowNoticesRecord {
    std::string failure;         // the last failure reported
    bool failing = false;        // ... and the program still beeps or waits on it
    std::uint64_t failures = 0;  // failures reported so far: a change is a new one
    bool lineInput = false;      // readLine is taking a line
    int inputColumn = 1;         // the cell the next typed character goes to,
    int inputRow = 1;            // 1-based; column 41 when the row is full
    std::string remakeCommand;   // what offerRemake was last given
    std::string remakeReason = "no picture has been rendered yet";
    bool frameRate = false;  // the flight's frame-rate readout is on
};

// A failure's notice stays up at least this long, also when the program
// waits on it for less (a failed load beeps for half a second).
inline constexpr std::int64_t FAILURE_NOTICE_MINIMUM_NANOSECONDS = 2'000'000'000;

// Written by reportFileFailure, endFileFailure, readLine and offerRemake;
// read by the backends when they present or take the remake key.
extern WindowNoticesRecord WindowNotices;

// The line the remake key shows: the command, or why there is none.
std::string remakeLine();
