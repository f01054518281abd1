// outputs.h -- what quarvel-render writes: the picture as PNG or as the
// picture file, the height map, and a picture file turned into a PNG.
#pragma once

#include <string>
#include <vector>

#include "render_request.h"

// The PNG text chunks of a scene: the software, seed, grain, water level and
// under "Scene" the options that make it again.
std::vector<PngText> sceneTexts(const RenderRequest& request);

// Write the screen where -o says: the picture file for .raw, else a PNG.
int writePicture(const RenderRequest& request, const std::vector<PngText>& texts);

// Write the height map where --heightmap says, in its format and size.
int writeHeightMap(const RenderRequest& request, const std::vector<PngText>& texts);

// --from-raw: the picture file given turned into a PNG at -o.
int convertRaw(const RenderRequest& request);
