// Random source: the recurrence, the mappings to integers and reals, and the
// clock seeding, bit for bit.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "scene/random_source.h"

TEST(RandomSource, StatesFromZero)
{
    randomState = 0;
    const std::uint32_t expected[] = {1, 134775814, 3698175007u};
    for (const std::uint32_t state : expected) {
        stepRandom();
        EXPECT_EQ(randomState, state);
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
        randomState = c.seed;
        for (const int corner : c.corners)
            EXPECT_EQ(randomInt(230) + 1, corner) << "seed " << c.seed;
    }
}

TEST(RandomSource, IntegerEdges)
{
    randomState = 0;
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomState, 1u) << "randomInt(0) still steps";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(randomInt(1), 0);
    // An upper half of 65535 maps to 0 under randomInt(65535).
    randomState = 0;
    while ((randomState * RANDOM_MULTIPLIER + 1) >> 16 != 65535)
        randomState += 1u << 16;
    EXPECT_EQ(randomInt(65535), 0);
}

TEST(RandomSource, RealEdges)
{
    randomState = 0;
    EXPECT_EQ(randomReal(), 1.0 / 4294967296.0);
    // Exactly 0.0 only when the new state is 0: step back from 0 with the
    // multiplier's inverse mod 2^32 (Newton's iteration).
    std::uint32_t inverse = RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - RANDOM_MULTIPLIER * inverse;
    randomState = (0u - 1u) * inverse;
    EXPECT_EQ(randomReal(), 0.0);
    EXPECT_EQ(randomState, 0u);
    randomState = (0xFFFFFFFFu - 1u) * inverse;
    EXPECT_LT(randomReal(), 1.0);
    EXPECT_EQ(randomState, 0xFFFFFFFFu);
}

TEST(RandomSource, ClockSeeding)
{
    headlessReset();
    headlessSetClock({13, 45, 30, 25});
    seedFromClock();
    EXPECT_EQ(randomState, 504958253u);
}
