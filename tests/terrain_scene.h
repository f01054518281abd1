// terrain_scene.h -- what the terrain, quick-view and picture tests share: a
// freshly started program in-process, and counting random draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/headless.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "test_scene.h"

// The program as after start-up: headless backend reset, grids cleared,
// defaults given (clock 00:00:00.00).
class SceneTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        headlessReset();
        ASSERT_TRUE(allocateBuffers(scene));
        setDefaults(scene);
    }
    void TearDown() override { releaseBuffers(scene); }
};

// The number of random steps that lead from state `from` to state `to`, or
// -1 when it takes more than `limit`.
inline std::int64_t randomStepsBetween(std::uint32_t from, std::uint32_t to, std::int64_t limit = 1 << 21)
{
    std::uint32_t state = from;
    for (std::int64_t steps = 0; steps <= limit; ++steps) {
        if (state == to)
            return steps;
        state = state * RANDOM_MULTIPLIER + 1;
    }
    return -1;
}

// The state whose next step gives `next`: the recurrence run backwards with
// the multiplier's inverse mod 2^32 (Newton's iteration).
inline std::uint32_t stateBefore(std::uint32_t next)
{
    std::uint32_t inverse = RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - RANDOM_MULTIPLIER * inverse;
    return (next - 1u) * inverse;
}

// Every map height set to `height`.
inline void fillMap(std::uint8_t height)
{
    for (auto& row : scene.heightMap)
        row.fill(height);
}
