// fuzz_support.h -- what every fuzz target shares: a scratch directory to
// work in, a reader of the fuzzer's bytes, and property checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Make the working directory a fresh, empty folder of this process's own
// (removed at exit), so that pictures written by one input never reach the
// next one, and the outputs of a run do not depend on the inputs before it.
void enterScratchDirectory();

// True when nothing was written outside the scratch directory: nothing in
// the two folders above it, and no new picture at the root of the file
// system or in the temporary folder.
bool nothingLeftTheScratchDirectory();

// Send what the code under test writes to stderr nowhere (its messages come
// by the thousand); the descriptor itself stays, for the fuzzer's reports.
void quietStandardError();

// Stop the process when a property does not hold: the fuzzer keeps the input
// as a finding, the replay program fails.
void fuzzCheck(bool holds, const char* what);

// The fuzzer's bytes, taken from the front; past the end every byte is 0.
struct FuzzBytes {
    std::span<const std::uint8_t> data;
    std::size_t next = 0;
};

std::uint8_t takeByte(FuzzBytes& bytes);
std::uint16_t takeWord(FuzzBytes& bytes);
// A value in first..last, spread over all of it.
int takeInRange(FuzzBytes& bytes, int first, int last);
// What is left, from the next byte on.
std::span<const std::uint8_t> takeRest(FuzzBytes& bytes);
