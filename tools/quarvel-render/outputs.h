// outputs.h -- what quarvel-render writes: the picture as PNG or as the
// picture file, the height map and its sidecar, and a picture file turned
// into a PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render_request.h"
#include "scene/scene.h"

// The picture's text chunks: the software, seed, grain, water level and
// under "Scene" every option that makes the same picture again.
std::vector<PngText> sceneTexts(Scene& scene, const RenderRequest& request);

// The height map's: the same, its "Scene" holding only the options that make
// the map and its file.
std::vector<PngText> heightMapTexts(Scene& scene, const RenderRequest& request);

// -o, --heightmap and the --metadata sidecar compared as files, not as
// spellings: a usage error when two are one file (a link, "./x" and "x",
// ...); 0 when not.
int checkOutputFiles(const RenderRequest& request);

// Open the encoder modules the outputs need (a film's, an EXR or TIFF height
// map's) before any work, so that a missing one fails at once: 0, or the
// exit status after a message saying what to install.
int openEncoders(const RenderRequest& request);

// Write every output asked for, all or none: the screen where -o says (the
// picture file for .raw, else a PNG), the height map where --heightmap says,
// in its format and size, and its sidecar. `generated` is the map before "P",
// which --heightmap-detail starts from. Returns the exit status.
int writeSceneOutputs(Scene& scene, const RenderRequest& request,
                      std::span<const std::uint8_t> generated = {});

// --from-raw: the picture file given (its first 64,000 bytes; "-" standard
// input) turned into a PNG at -o.
int convertRaw(const RenderRequest& request);
