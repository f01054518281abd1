// settings.cpp -- a scene's grids claimed and given back, its defaults.
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

constexpr std::size_t HEIGHT_ROW_BYTES = MAP_COLS;                             // 512
constexpr std::size_t MARK_ROW_BYTES = MARK_PLANE_ROW_BYTES;                   // 65
constexpr std::size_t DEPTH_ROW_BYTES = DEPTH_COLUMNS * sizeof(std::int16_t);  // 640

// One row's block: the largest free block must hold it.
bool claimRow(std::size_t size)
{
    return maxAvail() >= size && allocateBlock(size);
}

}  // namespace

bool allocateBuffers(Scene& scene)
{
    for (auto& row : scene.heightMap) {
        if (!claimRow(HEIGHT_ROW_BYTES))
            return false;
        row.fill(0);
    }
    for (auto& row : scene.markPlane) {
        if (!claimRow(MARK_ROW_BYTES))
            return false;
        row.fill(0);
    }
    // Depth rows keep whatever they hold; each render fills them first.
    for (std::size_t y = 0; y < scene.depthBuffer.size(); ++y) {
        if (!claimRow(DEPTH_ROW_BYTES))
            return false;
    }
    return true;
}

void setDefaults(Scene& scene)
{
    SceneSettingsRecord& s = scene.settings;
    seedFromClock(scene);
    // The seed is drawn before the grain, and nothing draws before them.
    s.seed = randomInt(scene, 65535);
    s.grain = randomReal(scene) * 3.0 + 0.5;
    s.detailedRender = false;
    s.fullDetail = false;
    s.fileName = "QUARVEL";
    s.lightElevation = 1;
    s.lightX = 1;
    s.lightY = -1;
    s.eyeY = 20;
    s.eyeLevel = 50;
    s.eyeX = 256;
    s.waterLevel = 90;
    s.jitter = 2;
    s.halfJitter = s.jitter / 2;
    s.heightDivisor = 2;
    s.overwriteHeights = false;
    s.nightTime = false;
    s.interactiveGrain = false;
    s.starCount = 350;
    s.angle = 0;
}

void releaseBuffers(Scene& scene)
{
    for (std::size_t r = 0; r < scene.heightMap.size(); ++r)
        freeBlock(HEIGHT_ROW_BYTES);
    for (std::size_t r = 0; r < scene.markPlane.size(); ++r)
        freeBlock(MARK_ROW_BYTES);
    for (std::size_t y = 0; y < scene.depthBuffer.size(); ++y)
        freeBlock(DEPTH_ROW_BYTES);
}
