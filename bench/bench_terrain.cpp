// Terrain benchmarks: a full 512 x 512 map and the water-level preparation.
#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "scene/settings.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// The program as after start-up at clock 00:00:00.00, with seed 0 and grain 2.0.
void startScene()
{
    headlessReset();
    allocateBuffers();
    setDefaults();
    SceneSettings.seed = 0;
    SceneSettings.grain = 2.0;
}

void BM_CreateMap(benchmark::State& state)
{
    startScene();
    for (auto _ : state) {
        createMap();
        benchmark::DoNotOptimize(HeightMap.data());
        benchmark::ClobberMemory();
    }
    releaseBuffers();
}
BENCHMARK(BM_CreateMap)->Unit(benchmark::kMillisecond);

void BM_PrepareData(benchmark::State& state)
{
    startScene();
    createMap();
    const auto generated = HeightMap;
    for (auto _ : state) {
        state.PauseTiming();
        HeightMap = generated;
        state.ResumeTiming();
        prepareData();
        benchmark::DoNotOptimize(HeightMap.data());
        benchmark::ClobberMemory();
    }
    releaseBuffers();
}
BENCHMARK(BM_PrepareData)->Unit(benchmark::kMicrosecond);

}  // namespace
