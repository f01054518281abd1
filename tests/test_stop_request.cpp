// test_stop_request.cpp -- a scene without a device, stopped by its stop
// request from another thread, is left exactly as a program's scene that a
// key stopped at some moment: the same map, screen and random state.
//
// The request comes after a delay from a table, so where it lands is not
// chosen; the key-injected runs find the moment. The random draws made grow
// with the moment of the key, so a binary search over the moments finds the
// ones that made as many draws as the stopped run (a stretch of water or
// hidden quads draws nothing); one of them must leave the scene byte for
// byte as the request did.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/headless/headless.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

using Operation = std::function<void(Scene&)>;

// What an operation leaves that the next one sees.
struct Outcome {
    HeightGrid heights;
    std::array<std::uint8_t, SCREEN_BYTES> screen;
    std::uint32_t randomState;

    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const Scene& s)
{
    return {s.heightMap, s.screen, s.randomState};
}

// Where every run starts: settings, map and random state.
void startFrom(Scene& to, const Scene& from)
{
    to.settings = from.settings;
    to.heightMap = from.heightMap;
    to.markPlane = from.markPlane;
    to.randomState = from.randomState;
    to.screen.fill(0);
}

// The program's scene with a key waiting at keyboard test `moment` (1 the
// first) of the operation; 0: no key.
Outcome keyAt(const Scene& start, const Operation& operation, std::uint64_t moment)
{
    headlessReset();
    startFrom(scene, start);
    if (moment != 0)
        headlessInjectKey(moment, 'x');
    operation(scene);
    return outcomeOf(scene);
}

// The key tests of the whole operation.
std::uint64_t testsOf(const Scene& start, const Operation& operation)
{
    keyAt(start, operation, 0);
    return headlessKeyPressedCalls();
}

struct Moment {
    const char* what;
    std::chrono::microseconds delay;  // negative: the request is set before the operation begins
};

const Moment MOMENTS[] = {
    {"before the start", std::chrono::microseconds(-1)},
    {"at once", std::chrono::microseconds(0)},
    {"after 0.5 ms", std::chrono::microseconds(500)},
    {"after 3 ms", std::chrono::microseconds(3000)},
};

struct OperationCase {
    const char* name;
    bool preparedMap;  // the map made and prepared first
    Operation operation;
};

const OperationCase OPERATIONS[] = {
    {"generation", false, [](Scene& s) { createMap(s); }},
    {"quick_view", true, [](Scene& s) { drawQuickView(s); }},
    {"polygon_night", true,
     [](Scene& s) {
         s.settings.nightTime = true;
         drawPerspective(s);
     }},
    {"full_detail", true,
     [](Scene& s) {
         s.settings.fullDetail = true;
         drawPerspective(s);
     }},
};

class StopRequest : public testing::TestWithParam<OperationCase> {};

void PrintTo(const OperationCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace

TEST_P(StopRequest, LeavesTheSceneAsAKeyAtThatMomentWould)
{
    const OperationCase& c = GetParam();
    headlessReset();
    ASSERT_TRUE(allocateBuffers(scene));
    setDefaults(scene);
    scene.settings.seed = 4321;
    scene.settings.detailedRender = true;
    if (c.preparedMap) {
        createMap(scene);
        prepareData(scene);
    }
    const std::unique_ptr<Scene> start = makeScene(true);
    startFrom(*start, scene);
    const std::uint64_t tests = testsOf(*start, c.operation);
    const Outcome whole = keyAt(*start, c.operation, 0);
    // Draws are counted from the earliest stop's state (a generation first
    // loads the seed).
    const std::uint32_t first = keyAt(*start, c.operation, 1).randomState;

    for (const Moment& moment : MOMENTS) {
        const std::unique_ptr<Scene> stopped = makeScene(false);
        startFrom(*stopped, *start);
        std::thread runner;
        if (moment.delay.count() < 0) {
            stopped->stopRequest = true;
            c.operation(*stopped);
        } else {
            runner = std::thread([&] { c.operation(*stopped); });
            std::this_thread::sleep_for(moment.delay);
            stopped->stopRequest = true;
            runner.join();
        }
        const Outcome got = outcomeOf(*stopped);
        if (moment.delay.count() < 0) {
            EXPECT_FALSE(got == whole) << c.name << ": a request before the start stops the operation";
        }
        if (got == whole)
            continue;  // done before the request came: as with no key

        // The first and last moments whose key leaves as many draws made.
        const std::int64_t draws = randomStepsBetween(first, got.randomState, 1 << 23);
        ASSERT_GE(draws, 0) << moment.what;
        const auto drawsAt = [&](std::uint64_t k) {
            return randomStepsBetween(first, keyAt(*start, c.operation, k).randomState, 1 << 23);
        };
        std::uint64_t low = 1, high = tests;
        while (low < high) {  // the first k with drawsAt(k) >= draws
            const std::uint64_t middle = low + (high - low) / 2;
            if (drawsAt(middle) < draws)
                low = middle + 1;
            else
                high = middle;
        }
        std::uint64_t end = low, past = tests + 1;
        while (end + 1 < past) {  // the last k with drawsAt(k) == draws
            const std::uint64_t middle = end + (past - end) / 2;
            if (drawsAt(middle) > draws)
                past = middle;
            else
                end = middle;
        }
        // Moments that draw nothing (water, hidden quads) lie between: one of
        // them is the request's.
        bool same = false;
        for (std::uint64_t k = low; k <= end && !same; ++k)
            same = keyAt(*start, c.operation, k) == got;
        EXPECT_TRUE(same) << c.name << ", request " << moment.what
                          << ": no key leaves the scene as the stop request did";
        if (moment.delay.count() < 0) {
            EXPECT_TRUE(same && keyAt(*start, c.operation, 1) == got)
                << "a request before the start: the first test";
        }
    }
    headlessReset();
}

INSTANTIATE_TEST_SUITE_P(Operations, StopRequest, testing::ValuesIn(OPERATIONS),
                         [](const testing::TestParamInfo<OperationCase>& info) { return info.param.name; });
