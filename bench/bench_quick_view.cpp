// Quick-view benchmarks: the default scene (start-up settings at clock
// 00:00:00.00, Create Map) drawn by day and by night, on the map as generated
// and once prepared; the save is left out.
#include <benchmark/benchmark.h>

#include "../tests/test_scene.h"
#include "platform/headless/headless.h"
#include "render/quick_view.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

void BM_QuickView(benchmark::State& state)
{
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    createMap(scene);
    if (state.range(1) != 0)
        prepareData(scene);
    scene.settings.nightTime = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(drawQuickView(scene));
        benchmark::ClobberMemory();
    }
    releaseBuffers(scene);
}
BENCHMARK(BM_QuickView)
    ->ArgNames({"night", "prepared"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
