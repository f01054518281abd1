// outputs.h -- what quarvel-render writes: the picture as PNG or as the
// picture file, the height map, and a picture file turned into a PNG.
#pragma once

#include <string>
#include <vector>

#include "render_request.h"

// The PNG text chunks of a scene: the software, seed, grain, water level and
// under "Scene" the options that make it again.
std::vector<PngText> sceneTexts(const RenderRequest& request);

// -o and --heightmap compared as files, not as spellings: a usage error when
// they are one file (a link, "./x" and "x", ...); 0 when not.
int checkOutputFiles(const RenderRequest& request);

// Write every output asked for, all or none: the screen where -o says (the
// picture file for .raw, else a PNG) and the height map where --heightmap
// says, in its format and size. Returns the exit status.
int writeSceneOutputs(const RenderRequest& request);

// --from-raw: the picture file given (its first 64,000 bytes; "-" standard
// input) turned into a PNG at -o.
int convertRaw(const RenderRequest& request);
