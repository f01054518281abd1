// Perspective renderer benchmarks: the default scene in polygon and in
// full-detail mode, drawing only (the picture file is not written).
#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "render/perspective.h"
#include "scene/random_source.h"
#include "scene/settings.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// The default settings with a map made from a fixed seed and lowered by the
// water level, as "Create Map" and "P" leave it.
void prepareDefaultScene(bool fullDetail)
{
    headlessReset();
    allocateBuffers();
    setDefaults();
    SceneSettings.seed = 1234;
    SceneSettings.grain = 2.0;
    createMap();
    prepareData();
    SceneSettings.detailedRender = true;
    SceneSettings.fullDetail = fullDetail;
}

void renderDefaultScene(benchmark::State& state, bool fullDetail)
{
    prepareDefaultScene(fullDetail);
    for (auto _ : state) {
        randomState = 1;  // the same noise every pass
        benchmark::DoNotOptimize(drawPerspective());
    }
    releaseBuffers();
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
