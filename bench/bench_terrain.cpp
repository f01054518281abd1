// Terrain benchmarks: a full 512 x 512 map and the water-level preparation.
#include <benchmark/benchmark.h>

#include "../tests/test_scene.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// The program as after start-up at clock 00:00:00.00, with seed 0 and grain 2.0.
void startScene()
{
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    scene.settings.seed = 0;
    scene.settings.grain = 2.0;
}

void BM_CreateMap(benchmark::State& state)
{
    // Setup stays outside the loop, so the time covers createMap alone and not the buffers or the
    // defaults.
    startScene();
    for (auto _ : state) {
        createMap(scene);
        // Handing out the pointer and then clobbering memory makes the compiler treat the heights
        // as read, so it cannot drop the stores that fill them.
        benchmark::DoNotOptimize(scene.heightMap.data());
        benchmark::ClobberMemory();
    }
    releaseBuffers(scene);
}
BENCHMARK(BM_CreateMap)->Unit(benchmark::kMillisecond);

void BM_PrepareData(benchmark::State& state)
{
    startScene();
    createMap(scene);
    // prepareData changes heightMap in place, so the generated heights are kept and every pass
    // starts from the same input.
    const auto generated = scene.heightMap;
    for (auto _ : state) {
        // The clock stops while the map is put back, which keeps the copy out of the result.
        state.PauseTiming();
        scene.heightMap = generated;
        state.ResumeTiming();
        prepareData(scene);
        benchmark::DoNotOptimize(scene.heightMap.data());
        benchmark::ClobberMemory();
    }
    releaseBuffers(scene);
}
BENCHMARK(BM_PrepareData)->Unit(benchmark::kMicrosecond);

}  // namespace
