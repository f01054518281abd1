// gif_module.cpp -- the GIF film module: giflib, loaded only for GIF films.
#include "film_module.h"

QUARVEL_MODULE_ENTRY const QuarvelFilmModule* quarvelFilmModule()
{
    return &FilmModule<GifFilm, openGif, addGifFrame, finishGif, abandonGif>::TABLE;
}
