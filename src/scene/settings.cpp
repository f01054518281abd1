// settings.cpp -- the scene settings, the grids, and their set-up and teardown.
#include "scene/settings.h"

#include "platform/platform.h"
#include "scene/random_source.h"

std::array<std::array<std::uint8_t, MAP_COLS>, MAP_ROWS> HeightMap{};
std::array<std::array<std::uint8_t, MARK_PLANE_ROW_BYTES>, MAP_ROWS> MarkPlane{};
std::array<std::array<std::int16_t, DEPTH_COLUMNS>, DEPTH_ROWS> DepthBuffer{};
SceneSettingsRecord SceneSettings{};

namespace {

constexpr std::size_t HEIGHT_ROW_BYTES = MAP_COLS;                             // 512
constexpr std::size_t MARK_ROW_BYTES = MARK_PLANE_ROW_BYTES;                   // 65
constexpr std::size_t DEPTH_ROW_BYTES = DEPTH_COLUMNS * sizeof(std::int16_t);  // 640

// One row's block: the largest free block must hold it.
bool claimRow(std::size_t size)
{
    if (maxAvail() < size || !allocateBlock(size)) {
        consoleLine("You will need more base memory to use Quarvel");
        return false;
    }
    return true;
}

}  // namespace

bool allocateBuffers()
{
    for (auto& row : HeightMap) {
        if (!claimRow(HEIGHT_ROW_BYTES))
            return false;
        row.fill(0);
    }
    for (auto& row : MarkPlane) {
        if (!claimRow(MARK_ROW_BYTES))
            return false;
        row.fill(0);
    }
    // Depth rows keep whatever they hold; each render fills them first.
    for (std::size_t y = 0; y < DepthBuffer.size(); ++y) {
        if (!claimRow(DEPTH_ROW_BYTES))
            return false;
    }
    return true;
}

void setDefaults()
{
    seedFromClock();
    // The seed is drawn before the grain, and nothing draws before them.
    SceneSettings.seed = randomInt(65535);
    SceneSettings.grain = randomReal() * 3.0 + 0.5;
    SceneSettings.detailedRender = false;
    SceneSettings.fullDetail = false;
    SceneSettings.fileName = "QUARVEL";
    SceneSettings.lightElevation = 1;
    SceneSettings.lightX = 1;
    SceneSettings.lightY = -1;
    SceneSettings.eyeY = 20;
    SceneSettings.eyeLevel = 50;
    SceneSettings.eyeX = 256;
    SceneSettings.waterLevel = 90;
    SceneSettings.jitter = 2;
    SceneSettings.halfJitter = SceneSettings.jitter / 2;
    SceneSettings.heightDivisor = 2;
    SceneSettings.overwriteHeights = false;
    SceneSettings.nightTime = false;
    SceneSettings.interactiveGrain = false;
    SceneSettings.starCount = 350;
    SceneSettings.angle = 0;
}

void releaseBuffers()
{
    for (std::size_t r = 0; r < HeightMap.size(); ++r)
        freeBlock(HEIGHT_ROW_BYTES);
    for (std::size_t r = 0; r < MarkPlane.size(); ++r)
        freeBlock(MARK_ROW_BYTES);
    for (std::size_t y = 0; y < DepthBuffer.size(); ++y)
        freeBlock(DEPTH_ROW_BYTES);
}
