// bench_threads.cpp -- scenes side by side: N threads each rendering a
// scene of its own (full detail by day), and what one scene takes in memory.
//
// BM_ScenesInThreads/N reports the pictures per second of all N together;
// against N = 1 it gives the curve of how far the scenes scale with the
// cores. BM_SceneMemory reports the record's size and what a scene adds to
// the process once it has made two maps (the second takes the generator's
// course down) and rendered.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "render/perspective.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// A scene without a device, its map made and prepared from `seed`.
std::unique_ptr<Scene> preparedScene(std::int32_t seed)
{
    std::unique_ptr<Scene> scene = makeScene(false);
    allocateBuffers(*scene);
    setDefaults(*scene);
    scene->settings.seed = seed;
    scene->settings.grain = 2.0;
    scene->settings.detailedRender = true;
    scene->settings.fullDetail = true;
    createMap(*scene);
    prepareData(*scene);
    return scene;
}

void BM_ScenesInThreads(benchmark::State& state)
{
    const auto threads = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Scene>> scenes;
    for (int i = 0; i < threads; ++i)
        scenes.push_back(preparedScene(1000 + i));
    const std::uint32_t start = scenes[0]->randomState;
    for (auto _ : state) {
        std::vector<std::thread> running;
        for (auto& scene : scenes)
            running.emplace_back([&scene, start] {
                scene->randomState = start;
                benchmark::DoNotOptimize(drawPerspective(*scene));
            });
        for (std::thread& thread : running)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * threads);
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_ScenesInThreads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The process's resident set, in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

void BM_SceneMemory(benchmark::State& state)
{
    double added = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        std::unique_ptr<Scene> scene = preparedScene(1);
        createMap(*scene);  // the second map takes the course down
        benchmark::DoNotOptimize(drawPerspective(*scene));
        added = residentBytes() - before;
    }
    state.counters["record_bytes"] = sizeof(Scene);
    state.counters["resident_bytes"] = added;
}
BENCHMARK(BM_SceneMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
