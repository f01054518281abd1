// module_loader.h -- quarvel-render's encoder modules (encoder_module.h),
// each opened the first time a run needs it from the program's own module
// folder: QUARVEL_MODULE_PATH, relative to the folder quarvel-render runs
// from, the same in the build tree as under any installed prefix.
#pragma once

#include <string>

#include "encoder_module.h"

enum class EncoderModule { ffmpeg, gif, exr, tiff };

// A module's table, opened on first use and kept; null with `error` saying
// what is missing and which Debian packages hold the libraries it needs.
const QuarvelFilmModule* filmModule(EncoderModule module, std::string& error);
const QuarvelHeightModule* heightModule(EncoderModule module, std::string& error);
