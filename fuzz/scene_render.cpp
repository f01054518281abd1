// scene_render.cpp -- fuzz target: the generator, the water level and the
// renderers under any settings within their ranges.
//
// Input: the seed, the grain or the interactive method, the water level,
// the eye (often at a limit of its range), the eye level, the jitter, the
// light vector (every one of the 75 by day; night sets its own), day or
// night, the render mode, and how often "P" runs (0..3). Properties: a
// finished map holds heights 1..249 only, "P" leaves none below 1, the
// render completes and leaves no pixel in 167..255, and the picture file
// holds exactly the 64,000 bytes of the screen.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../tests/test_scene.h"
#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "program_watch.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "shell/render_scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// An eye coordinate: one of the ends of its range and their neighbours, or
// anywhere in 5..507.
std::int16_t takeEye(FuzzBytes& bytes)
{
    constexpr std::int16_t LIMITS[] = {5, 6, 7, 10, 500, 502, 505, 506, 507};
    const std::uint16_t pick = takeWord(bytes);
    if (pick & 1)
        return LIMITS[(pick >> 1) % std::size(LIMITS)];
    return static_cast<std::int16_t>(5 + (pick >> 1) % 503);
}

bool heightsWithin(Scene& scene, int lowest, int highest)
{
    for (const auto& row : scene.heightMap)
        for (const std::uint8_t height : row)
            if (height < lowest || height > highest)
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    headlessReset();
    setDefaults(scene);
    FuzzBytes bytes{{data, size}};
    SceneSettingsRecord& s = scene.settings;
    s.seed = takeWord(bytes) % 65535;
    const std::uint16_t grain = takeWord(bytes);
    s.interactiveGrain = (grain & 1) != 0;
    s.grain = 0.5 + 3.0 * (grain >> 1) / 32768.0;
    s.waterLevel = static_cast<std::uint8_t>(90 + 10 * takeByte(bytes));  // steps of 10, mod 256
    s.eyeX = takeEye(bytes);
    s.eyeY = takeEye(bytes);
    s.eyeLevel = static_cast<std::int16_t>(takeInRange(bytes, 5, 300));
    s.jitter = static_cast<std::uint8_t>(takeInRange(bytes, 0, 15));
    s.lightX = static_cast<std::int8_t>(takeInRange(bytes, -2, 2));
    s.lightY = static_cast<std::int8_t>(takeInRange(bytes, -2, 2));
    s.lightElevation = static_cast<std::int8_t>(takeInRange(bytes, 1, 3));
    const std::uint8_t mode = takeByte(bytes);
    s.nightTime = (mode & 1) != 0;
    if (s.nightTime) {
        s.lightElevation = 2;
        s.lightX = 0;
        s.lightY = 1;
    }
    s.detailedRender = (mode >> 1) % 3 != 0;
    s.fullDetail = (mode >> 1) % 3 == 2;
    const int prepares = takeByte(bytes) % 4;

    drawControlPanel(scene);
    createMap(scene);
    fuzzCheck(heightsWithin(scene, 1, 249), "a finished map holds heights 1..249");
    for (int i = 0; i < prepares; ++i) {
        prepareData(scene);
        fuzzCheck(heightsWithin(scene, 1, 249), "the water level leaves heights 1..249");
    }
    drawMapThumbnail(scene);
    fuzzCheck(settingOutOfRange(scene) == nullptr, "the settings stay in range");

    const bool done = s.detailedRender ? renderPerspective(scene) : renderQuickView(scene);
    fuzzCheck(done, "a render with no key waiting completes");
    fuzzCheck(screenFreeOfRed(scene), "no render has a pixel in 167..255");
    std::ifstream in("QUARVEL.RAW", std::ios::binary);
    const std::vector<std::uint8_t> picture{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    fuzzCheck(picture.size() == scene.screen.size() &&
                  std::equal(picture.begin(), picture.end(), scene.screen.begin()),
              "the picture file holds the screen");
    fuzzCheck(headlessBeepCount() == 0, "nothing beeps");
    return 0;
}
