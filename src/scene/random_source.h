// random_source.h -- the pseudo-random source of a scene.
//
// A 32-bit linear congruential generator with a single state word, one per
// scene (Scene::randomState). Every draw of a scene (defaults, panel,
// generator, shading noise, stars) advances its one sequence, so the order
// of draws is part of every map and picture.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint32_t RANDOM_MULTIPLIER = 134775813;  // 0x08088405

// state := state * 134775813 + 1 (mod 2^32).
inline void stepRandom(std::uint32_t& randomState)
{
    randomState = randomState * RANDOM_MULTIPLIER + 1;
}

// One step, then the upper 16 bits of the new state mod n; 0 when n is 0.
inline std::uint16_t randomInt(std::uint32_t& randomState, std::uint16_t n)
{
    stepRandom(randomState);
    const std::uint16_t high = static_cast<std::uint16_t>(randomState >> 16);
    return n == 0 ? 0 : static_cast<std::uint16_t>(high % n);
}

// One step, then the new state / 2^32: in [0, 1), exact in a double.
inline double randomReal(std::uint32_t& randomState)
{
    stepRandom(randomState);
    return static_cast<double>(randomState) / 4294967296.0;
}

// The state seedFromClock sets: seconds << 24 | hundredths << 16 | hours << 8 | minutes.
inline std::uint32_t clockSeed(ClockTime now)
{
    return std::uint32_t{now.seconds} << 24 | std::uint32_t{now.hundredths} << 16 |
           std::uint32_t{now.hours} << 8 | std::uint32_t{now.minutes};
}
