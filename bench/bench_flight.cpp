// Live flight: frames of a flight drawn one after another on one core, in
// full detail and in the other two modes, as the menu draws them while the
// eye moves a row at a time (the window's present not included).
#include <benchmark/benchmark.h>

#include "../tests/test_scene.h"
#include "bench_scene.h"
#include "render/flight.h"
#include "scene/random_source.h"

namespace {

// The eye flies forward a row per frame over 100 rows and back again.
void flyFrames(benchmark::State& state, bool detailed, bool fullDetail)
{
    prepareBenchScene(detailed, fullDetail);
    const std::uint32_t startState = scene.randomState;
    int step = 1;
    for (auto _ : state) {
        if (scene.settings.eyeY + step > 120 || scene.settings.eyeY + step < 20)
            step = -step;
        scene.settings.eyeY = static_cast<std::int16_t>(scene.settings.eyeY + step);
        drawFlightFrame(scene, startState);
        benchmark::DoNotOptimize(scene.screen.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames: items_per_second is the frame rate
    releaseBuffers(scene);
}

void BM_FlightFullDetail(benchmark::State& state)
{
    flyFrames(state, true, true);
}
void BM_FlightPolygon(benchmark::State& state)
{
    flyFrames(state, true, false);
}
void BM_FlightQuickView(benchmark::State& state)
{
    flyFrames(state, false, false);
}

}  // namespace

BENCHMARK(BM_FlightFullDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlightQuickView)->Unit(benchmark::kMillisecond);
