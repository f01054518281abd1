// ffmpeg_module.cpp -- the video film module: FFmpeg's libraries, loaded
// only for MP4 and WebM films.
#include "film_module.h"

namespace {

bool openVideoFilm(VideoFilm& film, const FilmSettings& settings, std::string& error)
{
    return openVideo(film, settings.kind, settings, error);
}

}  // namespace

QUARVEL_MODULE_ENTRY const QuarvelFilmModule* quarvelFilmModule()
{
    return &FilmModule<VideoFilm, openVideoFilm, addVideoFrame, finishVideo, abandonVideo>::TABLE;
}
