// The optimised stages against the reference path, side by side in one run:
// every iteration times the reference and then the program's own operation
// on the same input. The program's time is the benchmark's own; the medians
// of both paths and their ratio are the counters reference_ms, fast_ms and
// ratio, beside the machine's core count.
//
// The scene is the default one (start-up at clock 00:00:00.00, which gives
// seed 0 and grain 0.594, Create Map, "P" once), by day and by night, with
// no key pressed; the picture file is not written. The rough scene (seed
// 1234, grain 2.0) has the same number of quads, but their shapes change
// from one to the next, which costs the edge walks more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "../tests/test_scene.h"
#include "platform/headless/headless.h"
#include "render/light_field.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "render/reference/perspective_reference.h"
#include "render/reference/quick_view_reference.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/reference/fractal_map_reference.h"
#include "terrain/water_level.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Stage { CREATE_MAP, QUICK_VIEW, POLYGON_MODE, FULL_DETAIL };

void prepareDefaultScene(bool night, bool rough = false)
{
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    if (rough) {
        scene.settings.seed = 1234;
        scene.settings.grain = 2.0;
    }
    createMap(scene);
    prepareData(scene);
    scene.settings.nightTime = night;
    if (night) {  // as the Day/Night row leaves the light
        scene.settings.lightX = 0;
        scene.settings.lightY = 1;
        scene.settings.lightElevation = 2;
    }
}

// One pass of a stage on one path; the random state starts from the same
// value for both, as after the same generation.
void runStage(Stage stage, bool fast, std::uint32_t startState)
{
    scene.randomState = startState;
    switch (stage) {
        case CREATE_MAP:
            fast ? static_cast<void>(createMap(scene)) : createMapReference(scene);
            break;
        case QUICK_VIEW:
            scene.settings.detailedRender = false;
            benchmark::DoNotOptimize(fast ? drawQuickView(scene) : drawQuickViewReference(scene));
            break;
        case POLYGON_MODE:
        case FULL_DETAIL:
            scene.settings.detailedRender = true;
            scene.settings.fullDetail = stage == FULL_DETAIL;
            benchmark::DoNotOptimize(fast ? drawPerspective(scene) : drawPerspectiveReference(scene));
            break;
    }
    benchmark::ClobberMemory();
}

double millisecondsOf(Stage stage, bool fast, std::uint32_t startState)
{
    const auto start = Clock::now();
    runStage(stage, fast, startState);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_Speed(benchmark::State& state, Stage stage, bool night, bool rough = false)
{
    prepareDefaultScene(night, rough);
    const std::uint32_t startState = scene.randomState;
    std::vector<double> reference;
    std::vector<double> fast;
    for (auto _ : state) {
        reference.push_back(millisecondsOf(stage, false, startState));
        fast.push_back(millisecondsOf(stage, true, startState));
        state.SetIterationTime(fast.back() / 1000.0);
    }
    const double referenceMedian = median(reference);
    const double fastMedian = median(fast);
    state.counters["reference_ms"] = referenceMedian;
    state.counters["fast_ms"] = fastMedian;
    state.counters["ratio"] = referenceMedian / fastMedian;
    state.counters["cores"] = std::thread::hardware_concurrency();
    releaseBuffers(scene);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Speed, createMap, CREATE_MAP, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, quickViewDay, QUICK_VIEW, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, quickViewNight, QUICK_VIEW, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, polygonDay, POLYGON_MODE, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, polygonNight, POLYGON_MODE, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, fullDetailDay, FULL_DETAIL, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, fullDetailNight, FULL_DETAIL, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, quickViewDayRough, QUICK_VIEW, false, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, polygonDayRough, POLYGON_MODE, false, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, fullDetailDayRough, FULL_DETAIL, false, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Speed, fullDetailNightRough, FULL_DETAIL, true, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The day marches of a whole map at once, for the default
// light and for a low sun from the side.
void BM_LightField(benchmark::State& state)
{
    prepareDefaultScene(false);
    scene.settings.lightX = static_cast<std::int8_t>(state.range(0));
    scene.settings.lightY = static_cast<std::int8_t>(state.range(1));
    scene.settings.lightElevation = static_cast<std::int8_t>(state.range(2));
    for (auto _ : state) {
        prepareLightField(scene, 1, MAP_ROWS);
        benchmark::ClobberMemory();
    }
    releaseBuffers(scene);
}

}  // namespace

BENCHMARK(BM_LightField)
    ->ArgNames({"x", "y", "elevation"})
    ->Args({1, -1, 1})
    ->Args({2, 0, 1})
    ->Args({0, 1, 2})
    ->Unit(benchmark::kMicrosecond);
