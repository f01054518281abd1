// test_threads.cpp -- scenes at once: rendered in eight threads together,
// and two interleaved in one thread, every scene gives the bytes it gives
// alone. Built with ThreadSanitizer (the tsan preset), which also finds any
// byte two scenes would share.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "quarvel/quarvel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SceneCase {
    std::int64_t seed;
    int mode;
    int night;
    int eyeX, eyeY, eyeLevel;
    int lightX, lightY;
};

// Seeds, modes, day and night, eyes and lights all different.
const SceneCase CASES[] = {
    {1, QUARVEL_MODE_FULL, 0, 256, 20, 50, 1, -1},
    {2, QUARVEL_MODE_POLYGON, 1, 100, 60, 80, 0, 1},
    {3, QUARVEL_MODE_QUICK, 0, 400, 5, 30, -2, 2},
    {4, QUARVEL_MODE_FULL, 1, 5, 200, 300, 0, 1},
    {5, QUARVEL_MODE_POLYGON, 0, 507, 100, 5, 2, 0},
    {6, QUARVEL_MODE_QUICK, 1, 250, 300, 120, 0, 1},
    {70000, QUARVEL_MODE_FULL, 0, 300, 40, 60, -1, 1},
    {4000000000LL, QUARVEL_MODE_POLYGON, 0, 200, 10, 200, 1, 2},
};

struct Result {
    Bytes heights = Bytes(QUARVEL_MAP_BYTES);
    Bytes screen = Bytes(QUARVEL_SCREEN_BYTES);
    quarvel_status status = QUARVEL_OK;
};

// Each call, stopping at the first that fails.
quarvel_status setUp(quarvel_scene* scene, const SceneCase& c)
{
    const std::pair<quarvel_setting, std::int64_t> settings[] = {
        {QUARVEL_SEED, c.seed},      {QUARVEL_MODE, c.mode},      {QUARVEL_NIGHT, c.night},
        {QUARVEL_EYE_X, c.eyeX},     {QUARVEL_EYE_Y, c.eyeY},     {QUARVEL_EYE_LEVEL, c.eyeLevel},
        {QUARVEL_LIGHT_X, c.lightX}, {QUARVEL_LIGHT_Y, c.lightY}, {QUARVEL_JITTER, 3},
    };
    for (const auto& [setting, value] : settings)
        if (const quarvel_status status = quarvel_set(scene, setting, value); status != QUARVEL_OK)
            return status;
    return quarvel_set_grain(scene, 1.5 + static_cast<double>(c.seed % 7) / 4);
}

quarvel_status finish(quarvel_scene* scene, Result& result)
{
    quarvel_status status = quarvel_get_heights(scene, result.heights.data(), result.heights.size());
    if (status == QUARVEL_OK)
        status = quarvel_get_screen(scene, result.screen.data(), result.screen.size());
    return status;
}

// The whole scene on a scene of its own: set up, map, prepare, render.
Result render(const SceneCase& c)
{
    Result result;
    quarvel_scene* scene = nullptr;
    result.status = quarvel_scene_create(&scene);
    if (result.status == QUARVEL_OK)
        result.status = setUp(scene, c);
    if (result.status == QUARVEL_OK)
        result.status = quarvel_create_map(scene);
    if (result.status == QUARVEL_OK)
        result.status = quarvel_prepare(scene);
    if (result.status == QUARVEL_OK)
        result.status = quarvel_render(scene);
    if (result.status == QUARVEL_OK)
        result.status = finish(scene, result);
    quarvel_scene_free(scene);
    return result;
}

std::vector<Result> alone()
{
    std::vector<Result> results;
    for (const SceneCase& c : CASES)
        results.push_back(render(c));
    return results;
}

}  // namespace

TEST(Threads, EightScenesAtOnceGiveTheirBytesAlone)
{
    const std::vector<Result> expected = alone();
    std::vector<Result> together(std::size(CASES));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(CASES); ++i)
        threads.emplace_back([&, i] { together[i] = render(CASES[i]); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        ASSERT_EQ(expected[i].status, QUARVEL_OK) << i;
        EXPECT_EQ(together[i].status, QUARVEL_OK) << i;
        EXPECT_TRUE(together[i].heights == expected[i].heights) << "scene " << i << ": the map";
        EXPECT_TRUE(together[i].screen == expected[i].screen) << "scene " << i << ": the picture";
    }
    // Different scenes, different pictures: the comparison could fail.
    EXPECT_NE(expected[0].screen, expected[6].screen);
}

// Two scenes, one thread, operation by operation in turn: neither sees the
// other's random state, map or buffers.
TEST(Threads, TwoScenesInterleavedInOneThreadGiveTheirBytesAlone)
{
    const SceneCase& first = CASES[0];
    const SceneCase& second = CASES[3];
    const Result firstAlone = render(first);
    const Result secondAlone = render(second);
    quarvel_scene* a = nullptr;
    quarvel_scene* b = nullptr;
    ASSERT_EQ(quarvel_scene_create(&a), QUARVEL_OK);
    ASSERT_EQ(quarvel_scene_create(&b), QUARVEL_OK);
    ASSERT_EQ(setUp(a, first), QUARVEL_OK);
    ASSERT_EQ(setUp(b, second), QUARVEL_OK);
    for (auto step : {quarvel_create_map, quarvel_prepare, quarvel_render}) {
        ASSERT_EQ(step(a), QUARVEL_OK);
        ASSERT_EQ(step(b), QUARVEL_OK);
    }
    Result fromA, fromB;
    ASSERT_EQ(finish(a, fromA), QUARVEL_OK);
    ASSERT_EQ(finish(b, fromB), QUARVEL_OK);
    EXPECT_TRUE(fromA.heights == firstAlone.heights);
    EXPECT_TRUE(fromA.screen == firstAlone.screen);
    EXPECT_TRUE(fromB.heights == secondAlone.heights);
    EXPECT_TRUE(fromB.screen == secondAlone.screen);
    quarvel_scene_free(a);
    quarvel_scene_free(b);
}
