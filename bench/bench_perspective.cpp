// Perspective renderer benchmarks: the default scene in polygon and in
// full-detail mode, drawing only (the picture file is not written).
#include <benchmark/benchmark.h>

#include "../tests/test_scene.h"
#include "bench_scene.h"
#include "render/perspective.h"
#include "scene/random_source.h"

namespace {

void renderDefaultScene(benchmark::State& state, bool fullDetail)
{
    prepareBenchScene(true, fullDetail);
    for (auto _ : state) {
        scene.randomState = 1;  // the same noise every pass
        benchmark::DoNotOptimize(drawPerspective(scene));
    }
    releaseBuffers(scene);
}

void BM_PolygonMode(benchmark::State& state)
{
    renderDefaultScene(state, false);
}
void BM_FullDetail(benchmark::State& state)
{
    renderDefaultScene(state, true);
}

}  // namespace

BENCHMARK(BM_PolygonMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDetail)->Unit(benchmark::kMillisecond);
