// Free camera against the renders along the rows, per mode (0 quick view,
// 1 polygon, 2 full detail), on one core: the design's render from the
// default eye, the free camera from the same eye at heading 0, and turned
// views (the default eye at 20 degrees, the map's middle at 135 degrees).
#include <benchmark/benchmark.h>

#include "../tests/test_scene.h"
#include "bench_scene.h"
#include "render/flight.h"
#include "render/free_camera.h"

namespace {

void prepare(int mode)
{
    prepareBenchScene(mode != 0, mode == 2);
}

void BM_AlongTheRows(benchmark::State& state)
{
    prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        drawFlightFrame(scene, 1);
        benchmark::ClobberMemory();
    }
    releaseBuffers(scene);
}

// range(1): 0 the default eye at heading 0, 1 the default eye at 20
// degrees, 2 the map's middle (256, 256, level 120) at 135 degrees.
void BM_FreeCamera(benchmark::State& state)
{
    prepare(static_cast<int>(state.range(0)));
    Camera camera = cameraOf(scene.settings);
    if (state.range(1) == 1)
        camera.heading = headingOfDegrees(20);
    if (state.range(1) == 2)
        camera = {256 * CAMERA_CELL, 256 * CAMERA_CELL, 120 * CAMERA_CELL, headingOfDegrees(135)};
    for (auto _ : state) {
        scene.randomState = 1;
        scene.drawWhole = true;
        if (scene.settings.detailedRender)
            drawFreePerspective(scene, camera);
        else
            drawFreeQuickView(scene, camera);
        benchmark::ClobberMemory();
    }
    scene.drawWhole = false;
    releaseBuffers(scene);
}

}  // namespace

BENCHMARK(BM_AlongTheRows)->ArgNames({"mode"})->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeCamera)
    ->ArgNames({"mode", "view"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
