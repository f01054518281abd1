// outputs.h -- what quarvel-render writes: the picture as PNG or as the
// picture file, the height map and its sidecar, and a picture file turned
// into a PNG.
#pragma once

#include <string>
#include <vector>

#include "render_request.h"

// The picture's text chunks: the software, seed, grain, water level and
// under "Scene" every option that makes the same picture again.
std::vector<PngText> sceneTexts(const RenderRequest& request);

// The height map's: the same, its "Scene" holding only the options that make
// the map and its file.
std::vector<PngText> heightMapTexts(const RenderRequest& request);

// Write the screen where -o says: the picture file for .raw, else a PNG.
int writePicture(const RenderRequest& request, const std::vector<PngText>& texts);

// Write the height map where --heightmap says, in its format and size.
int writeHeightMap(const RenderRequest& request);

// Write the sidecar that describes the height map where --metadata says.
int writeMetadata(const RenderRequest& request);

// --from-raw: the picture file given turned into a PNG at -o.
int convertRaw(const RenderRequest& request);
