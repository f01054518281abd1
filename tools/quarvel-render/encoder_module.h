// encoder_module.h -- the table of functions each of quarvel-render's
// encoder modules exports: films through FFmpeg or giflib, height maps
// through OpenEXR or libtiff. A module is a shared object opened only by a
// run that writes its format, so the others' libraries are never loaded.
//
// The table is plain C: what crosses it is pointers, sizes and numbers, and
// no allocation made on one side is freed on the other (bytes go out
// through a sink, films are freed by the module's own finish or abandon).
// Files stay with the program: a module writes into a file it is handed, or
// into the program's sink.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string_view>

#include "picture/byte_sink.h"

extern "C" {

// Raised whenever a table changes: a module built for another is refused.
inline constexpr uint32_t QUARVEL_MODULE_ABI = 2;

// Why a call failed, in words for the user.
struct QuarvelMessage {
    char text[256];
};

// Where an encoder puts its bytes: write() puts them at `offset` from the
// file's start (TIFF and EXR go back to fill in offsets); 0 when they could
// not be written, and the encode fails.
struct QuarvelSink {
    void* context;
    int (*write)(void* context, uint64_t offset, const uint8_t* bytes, size_t size);
};

enum QuarvelFilmKind { QUARVEL_FILM_GIF, QUARVEL_FILM_MP4, QUARVEL_FILM_WEBM };

struct QuarvelFilmSettings {
    int kind;                // a QuarvelFilmKind
    int descriptor;          // the film's file, open for writing
    const char* path;        // a name by which a library may open that same file
    int fps;                 // frames per second
    int aspect;              // nonzero: the 4:3 look (video)
    const uint8_t* palette;  // 256 colours, 8-bit red, green, blue each
};

// A film module (the symbol "quarvelFilmModule" returns its table).
struct QuarvelFilmModule {
    uint32_t abi;
    // A film begun, or null with `error` set and nothing held.
    void* (*open)(const QuarvelFilmSettings* settings, QuarvelMessage* error);
    // One 320 x 200 frame of palette indices; 0 with `error` set on failure.
    int (*addFrame)(void* film, const uint8_t* pixels, QuarvelMessage* error);
    // The film ended into its file and freed; 0 with `error` set on failure.
    int (*finish)(void* film, QuarvelMessage* error);
    // The film freed as it is.
    void (*abandon)(void* film);
};

struct QuarvelText {
    const char* keyword;
    const char* text;
};

// A square height map and the texts its file carries. EXR takes 32-bit
// floats and keeps every text as an attribute; TIFF takes 16-bit words and
// keeps "Scene" as its ImageDescription and "Software" as Software.
// `threads`: how many the encoder may compress on (EXR; the bytes are the
// same for any count).
struct QuarvelHeightMap {
    const void* samples;
    int side;
    const QuarvelText* texts;
    size_t textCount;
    int threads;
};

// A height-map module (the symbol "quarvelHeightModule" returns its table).
struct QuarvelHeightModule {
    uint32_t abi;
    // The file's bytes into `out` as they are made; 0 when the encoder or
    // the sink fails.
    int (*encode)(const QuarvelHeightMap* map, QuarvelSink* out);
};

using QuarvelFilmModuleEntry = const QuarvelFilmModule* (*)();
using QuarvelHeightModuleEntry = const QuarvelHeightModule* (*)();

}  // extern "C"

// What a module exports: its entry, nothing else.
#define QUARVEL_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

// The C sink as the encoders take it.
inline ByteSink byteSink(QuarvelSink* sink)
{
    return {sink, [](void* context, uint64_t offset, const uint8_t* bytes, size_t size) {
                auto* out = static_cast<QuarvelSink*>(context);
                return out->write(out->context, offset, bytes, size) != 0;
            }};
}

// Words into a message, cut to fit.
inline void setMessage(QuarvelMessage* message, std::string_view text)
{
    const std::size_t length = std::min(text.size(), sizeof message->text - 1);
    std::copy_n(text.data(), length, message->text);
    message->text[length] = '\0';
}
