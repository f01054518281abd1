// bench_desktop.cpp -- a render watched in the desktop window against the
// same render headless. Built twice, once per backend; compare the two.
// Under the desktop backend the window is shown (set SDL_VIDEODRIVER to
// choose the display), and presenting happens as in the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#ifdef QUARVEL_BENCH_WINDOW
#include "platform/sdl/sdl_internal.h"
#endif
#include "../tests/test_scene.h"
#include "render/flight.h"
#include "render/free_camera.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/flight_crew.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// A fixed map and scene, made once.
void prepareScene(Scene& scene, bool detailed, bool full)
{
    static bool ready = false;
    if (!ready) {
        if (!detectVga() || !allocateBuffers(scene))
            return;
        setDefaults(scene);
        scene.settings.seed = 1234;
        createMap(scene);
        prepareData(scene);
        ready = true;
    }
    scene.settings.detailedRender = detailed;
    scene.settings.fullDetail = full;
    scene.settings.nightTime = false;
}

void BM_QuickView(benchmark::State& state)
{
    prepareScene(scene, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawQuickView(scene));
}
BENCHMARK(BM_QuickView)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

void BM_PolygonView(benchmark::State& state)
{
    prepareScene(scene, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawPerspective(scene));
}
BENCHMARK(BM_PolygonView)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

void BM_FullDetail(benchmark::State& state)
{
    prepareScene(scene, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawPerspective(scene));
}
BENCHMARK(BM_FullDetail)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// Live flight in full detail: each frame drawn whole and presented at once,
// the eye a row further each time (and back).
void BM_FlightFullDetail(benchmark::State& state)
{
    prepareScene(scene, true, true);
    const std::uint32_t startState = scene.randomState;
    const std::int16_t firstRow = scene.settings.eyeY;
    int step = 1;
    for (auto _ : state) {
        if (scene.settings.eyeY + step > firstRow + 100 || scene.settings.eyeY + step < firstRow)
            step = -step;
        scene.settings.eyeY = static_cast<std::int16_t>(scene.settings.eyeY + step);
        drawFlightFrame(scene, startState);
        presentFrame();
    }
    scene.settings.eyeY = firstRow;
    state.SetItemsProcessed(state.iterations());  // items_per_second: frames shown a second
}
BENCHMARK(BM_FlightFullDetail)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the present waits for the X server
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// The live flight's frames, turning on the spot at the default eye, shown
// as they come: by the crew of the program's own threads (flightWorkers),
// and by a crew without any, which draws each frame before presenting it.
// items_per_second: frames shown a second.
void flyTurning(benchmark::State& state, int workers)
{
    prepareScene(scene, true, true);
    const std::uint32_t startState = scene.randomState;
    FlightCrewPtr crew = makeFlightCrew(scene, workers);
    Camera camera = cameraOf(scene.settings);
    std::int64_t shown = 0;
    for (auto _ : state) {
        int frames = 0;
        const auto next = [&](Camera& frame) {
            if (frames == 60)
                return NextFrame::end;
            ++frames;
            camera.heading = wrapHeading(camera.heading + 50);  // half a degree a frame
            frame = camera;
            return NextFrame::draw;
        };
        flyFrames(*crew, scene, startState, next, [&](const Camera&) {
            presentFrame();
            ++shown;
        });
    }
    state.SetItemsProcessed(shown);
}

void BM_FlightTurningDrawnBeside(benchmark::State& state)
{
    flyTurning(state, flightWorkers());
    state.counters["workers"] = flightWorkers();
}
BENCHMARK(BM_FlightTurningDrawnBeside)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FlightTurningDrawnFirst(benchmark::State& state)
{
    flyTurning(state, 0);
}
BENCHMARK(BM_FlightTurningDrawnFirst)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The present alone: the screen widened, scaled and shown.
void BM_PresentFrame(benchmark::State& state)
{
    prepareScene(scene, true, true);
    drawPerspective(scene);
    for (auto _ : state)
        presentFrame();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QUARVEL_BENCH_WINDOW
// The same renders in the same program with nothing presented (the window
// counts as minimised; events are still pumped): the cost of being watched,
// free of the differences in code placement between two programs.
void setMinimised(bool minimised)
{
    SDL_WindowEvent event{};
    event.event = minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
    videoWindowEvent(event);
}

void BM_PolygonViewUnwatched(benchmark::State& state)
{
    prepareScene(scene, true, false);
    setMinimised(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawPerspective(scene));
    setMinimised(false);
}
BENCHMARK(BM_PolygonViewUnwatched)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

void BM_FullDetailUnwatched(benchmark::State& state)
{
    prepareScene(scene, true, true);
    setMinimised(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawPerspective(scene));
    setMinimised(false);
}
BENCHMARK(BM_FullDetailUnwatched)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);
#endif

// keyPressed alone, as a long operation calls it.
void BM_KeyPressed(benchmark::State& state)
{
    prepareScene(scene, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(keyPressed());
}
BENCHMARK(BM_KeyPressed);

}  // namespace
