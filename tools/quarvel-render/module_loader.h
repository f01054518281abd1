// module_loader.h -- quarvel-render's encoder modules (encoder_module.h),
// each opened the first time a run needs it from the program's own module
// folder: QUARVEL_MODULE_PATH, relative to the folder quarvel-render runs
// from, the same in the build tree as under any installed prefix.
#pragma once

#include <string>

#include "encoder_module.h"
#include "flight.h"
#include "render_request.h"

// The module of a film (GIF: giflib's; MP4 and WebM: FFmpeg's; not PNG
// frames) or of a height-map format (EXR, TIFF), opened on first use and
// kept; null with `error` saying what is missing and which Debian packages
// hold the libraries it needs.
const QuarvelFilmModule* filmModule(FilmKind kind, std::string& error);
const QuarvelHeightModule* heightModule(HeightFormat format, std::string& error);

// Whether a height-map format is written by a module.
inline bool encodedInModule(HeightFormat format)
{
    return format == HeightFormat::exr || format == HeightFormat::tiff;
}
