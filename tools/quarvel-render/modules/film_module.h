// film_module.h -- a film's encoder (film.h) behind the C table of
// encoder_module.h: the two film modules are this adapter over their own
// open, add, finish and abandon.
#pragma once

#include <memory>
#include <new>

#include "encoder_module.h"
#include "film.h"

// The film's type and its four functions are template arguments, so each instantiation gets plain
// static functions that fit the C table, with no object to carry them.
template <typename Film, bool (*Open)(Film&, const FilmSettings&, std::string&),
          bool (*Add)(Film&, std::span<const std::uint8_t, SCREEN_BYTES>, std::string&),
          bool (*Finish)(Film&, std::string&), void (*Abandon)(Film&)>
struct FilmModule {
    static void* open(const QuarvelFilmSettings* given, QuarvelMessage* error)
    {
        // A kind that is neither MP4 nor WebM is taken as GIF; nothing is refused here.
        const FilmKind kind = given->kind == QUARVEL_FILM_MP4    ? FilmKind::mp4
                              : given->kind == QUARVEL_FILM_WEBM ? FilmKind::webm
                                                                 : FilmKind::gif;
        // The palette is 256 entries of 3 bytes, so its range ends 768 bytes after its start.
        const FilmSettings settings{
            kind,       given->descriptor,  given->path,
            given->fps, given->aspect != 0, {given->palette, given->palette + 3 * 256}};
        // With nothrow, a failed allocation comes back as null and a message, not as an exception
        // across the C table.
        std::unique_ptr<Film> film(new (std::nothrow) Film);
        if (film == nullptr) {
            setMessage(error, "out of memory");
            return nullptr;
        }
        std::string text;
        // A failed open still goes through Abandon, before the unique_ptr deletes the film.
        if (!Open(*film, settings, text)) {
            Abandon(*film);
            setMessage(error, text);
            return nullptr;
        }
        // The caller now owns the film as an opaque pointer, until finish or abandon takes it
        // back.
        return film.release();
    }

    static int addFrame(void* film, const std::uint8_t* pixels, QuarvelMessage* error)
    {
        std::string text;
        // Exactly SCREEN_BYTES are viewed from the pointer. A failed frame leaves the film
        // allocated, so the caller must still end it.
        if (Add(*static_cast<Film*>(film), std::span<const std::uint8_t, SCREEN_BYTES>(pixels, SCREEN_BYTES),
                text))
            return 1;
        setMessage(error, text);
        return 0;
    }

    static int finish(void* film, QuarvelMessage* error)
    {
        // The film is deleted on both returns, so the caller must not abandon it after a failed
        // finish.
        const std::unique_ptr<Film> owned(static_cast<Film*>(film));
        std::string text;
        if (Finish(*owned, text))
            return 1;
        Abandon(*owned);
        setMessage(error, text);
        return 0;
    }

    static void abandon(void* film)
    {
        const std::unique_ptr<Film> owned(static_cast<Film*>(film));
        Abandon(*owned);
    }

    static constexpr QuarvelFilmModule TABLE{QUARVEL_MODULE_ABI, open, addFrame, finish, abandon};
};
