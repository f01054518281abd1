// Random source: the recurrence, the mappings to integers and reals, and the
// clock seeding, bit for bit.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "scene/random_source.h"
#include "test_scene.h"

TEST(RandomSource, StatesFromZero)
{
    scene.randomState = 0;
    const std::uint32_t expected[] = {1, 134775814, 3698175007u};
    for (const std::uint32_t state : expected) {
        stepRandom(scene);
        EXPECT_EQ(scene.randomState, state);
    }
}

TEST(RandomSource, CornerDrawsOfSeedsZeroAndOne)
{
    struct Case {
        std::uint32_t seed;
        int corners[4];
    };
    const Case cases[] = {{0, {1, 217, 80, 167}}, {1, {217, 80, 167, 177}}};
    for (const Case& c : cases) {
        scene.randomState = c.seed;
        for (const int corner : c.corners)
            EXPECT_EQ(randomInt(scene, 230) + 1, corner) << "seed " << c.seed;
    }
}

TEST(RandomSource, IntegerEdges)
{
    scene.randomState = 0;
    EXPECT_EQ(randomInt(scene, 0), 0);
    EXPECT_EQ(scene.randomState, 1u) << "randomInt(scene, 0) still steps";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(randomInt(scene, 1), 0);
    // An upper half of 65535 maps to 0 under randomInt(65535).
    scene.randomState = 0;
    while ((scene.randomState * RANDOM_MULTIPLIER + 1) >> 16 != 65535)
        scene.randomState += 1u << 16;
    EXPECT_EQ(randomInt(scene, 65535), 0);
}

TEST(RandomSource, RealEdges)
{
    scene.randomState = 0;
    EXPECT_EQ(randomReal(scene), 1.0 / 4294967296.0);
    // Exactly 0.0 only when the new state is 0: step back from 0 with the
    // multiplier's inverse mod 2^32 (Newton's iteration).
    std::uint32_t inverse = RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - RANDOM_MULTIPLIER * inverse;
    scene.randomState = (0u - 1u) * inverse;
    EXPECT_EQ(randomReal(scene), 0.0);
    EXPECT_EQ(scene.randomState, 0u);
    scene.randomState = (0xFFFFFFFFu - 1u) * inverse;
    EXPECT_LT(randomReal(scene), 1.0);
    EXPECT_EQ(scene.randomState, 0xFFFFFFFFu);
}

TEST(RandomSource, ClockSeeding)
{
    headlessReset();
    headlessSetClock({13, 45, 30, 25});
    seedFromClock(scene);
    EXPECT_EQ(scene.randomState, 504958253u);
}
