// random_source.h -- the one pseudo-random source of the program.
//
// A 32-bit linear congruential generator with a single state word. Every draw
// (defaults, panel, generator, shading noise, stars) advances the same
// sequence, so the order of draws is part of every map and picture.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t RANDOM_MULTIPLIER = 134775813;  // 0x08088405

// The whole state. The generator assigns the seed to it directly.
extern std::uint32_t randomState;

// state := state * 134775813 + 1 (mod 2^32).
inline void stepRandom()
{
    randomState = randomState * RANDOM_MULTIPLIER + 1;
}

// One step, then the upper 16 bits of the new state mod n; 0 when n is 0.
inline std::uint16_t randomInt(std::uint16_t n)
{
    stepRandom();
    const std::uint16_t high = static_cast<std::uint16_t>(randomState >> 16);
    return n == 0 ? 0 : static_cast<std::uint16_t>(high % n);
}

// One step, then the new state / 2^32: in [0, 1), exact in a double.
inline double randomReal()
{
    stepRandom();
    return static_cast<double>(randomState) / 4294967296.0;
}

// state := seconds << 24 | hundredths << 16 | hours << 8 | minutes.
void seedFromClock();
