// Detailed height maps: the 4097 and 8193 words of an engine's map (each
// resampled from the next level up), on one thread and on many, and a level
// worked out without resampling. The whole process is measured with
// hyperfine (README).
#include <benchmark/benchmark.h>

#include <vector>

#include "picture/detail_export.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"

namespace {

std::vector<std::uint8_t> generatedMap()
{
    // A scene of its own, off the device.
    const auto made = makeScene(false);
    Scene& scene = *made;
    allocateBuffers(scene);
    setDefaults(scene);
    scene.settings.seed = 1994;
    scene.settings.grain = 1.8;
    createMap(scene);
    std::vector<std::uint8_t> heights;
    for (const auto& row : scene.heightMap)
        heights.insert(heights.end(), row.begin(), row.end());
    releaseBuffers(scene);
    return heights;
}

// Arguments: the side, the threads.
void BM_DetailWords(benchmark::State& state)
{
    const auto heights = generatedMap();
    const auto side = static_cast<int>(state.range(0));
    const DetailSettings settings{1994, 1.8, false, 90.0};
    const DetailImage image{side, false, false, {}, {0, 0, side, side}, static_cast<int>(state.range(1))};
    for (auto _ : state) {
        DetailSamples<std::uint8_t> bytes;  // a fresh buffer each time, as for one file
        detailR16(GeneratedHeights(heights.data(), heights.size()), settings, image, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_DetailWords)
    ->Args({4097, 1})
    ->Args({4097, 15})
    ->Args({4089, 15})
    ->Args({8193, 1})
    ->Args({8193, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
