// remake.h -- how the last picture was made, kept beside the scene so that
// the window's remake key can give the quarvel-render command that makes it
// again byte for byte: the map's seed and grain, the water level of each "P"
// since, the random state the render began from and the render's settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/free_camera.h"
#include "scene/settings.h"

// The map as Create Map and the presses of "P" since made it.
struct RemakeMap {
    bool whole = false;  // Create Map ran to its end: a key did not stop it
    std::uint32_t seed = 0;
    double grain = 0;
    bool interactiveGrain = false;
    std::vector<std::uint8_t> levels;  // each press that lowered the map, in turn
    int lowered = 0;                   // their sum, up to where all is water
};

// What the last picture shown was.
enum class RemakePicture { none, drawing, stopped, rendered, loaded };

struct RemakeRecord {
    RemakeMap map;       // the map as it is now
    RemakeMap drawnMap;  // the map the last render drew
    RemakePicture picture = RemakePicture::none;
    std::uint32_t startState = 0;  // the random state the render began from
    SceneSettingsRecord settings{};
    Camera camera{};  // the eye the picture was drawn from: a flight's free camera
};

// A fresh record: no picture yet.
void remakeReset(RemakeRecord& record);

// Create Map has run with these settings over `heights`; a map with a point
// left unset was stopped by a key.
void remakeMapCreated(RemakeRecord& record, const SceneSettingsRecord& settings,
                      std::span<const std::uint8_t> heights);

// "P" lowered the map by `waterLevel`.
void remakePrepared(RemakeRecord& record, std::uint8_t waterLevel);

// A render begins from `state` with these settings.
void remakeRenderBegins(RemakeRecord& record, const SceneSettingsRecord& settings, std::uint32_t state);

// The render ended: completed, or stopped by a key.
void remakeRenderEnds(RemakeRecord& record, bool completed);

// A flight drew the render's picture from `camera`, the eye of `settings`
// being that camera's rounded to whole cells (or Esc put the first one back).
void remakeEyeMoved(RemakeRecord& record, const SceneSettingsRecord& settings, const Camera& camera);

// "L" or the Filename row showed a picture file.
void remakePictureLoaded(RemakeRecord& record);

// The quarvel-render command that makes the last picture again, or empty
// with `reason` saying why none can.
std::string remakeCommand(const RemakeRecord& record, std::string& reason);

// A word as a POSIX shell reads it back: bare when safe, else single-quoted.
std::string shellWord(std::string_view word);
