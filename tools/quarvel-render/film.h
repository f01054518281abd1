// film.h -- the films a flight writes: an animated GIF through giflib, an
// MP4 (H.264) or WebM (VP9) through FFmpeg's libraries. Each is built into
// an encoder module of its own (encoder_module.h) and writes into a file the
// program opened under a temporary name; the program renames a finished
// film into place and removes an abandoned one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flight.h"
#include "platform/platform.h"

struct GifFileType;
struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The animated GIF: the render palette as its one colour table, each frame
// after the first stored as the rectangle that changed, looping forever.
struct GifFilm {
    GifFileType* gif = nullptr;
    std::vector<std::uint8_t> previous;  // the last frame's indices
    long frames = 0;
    int fps = 30;
};

// The video: frames widened through the palette, scaled and converted to
// YUV 4:2:0 by swscale, encoded and muxed by FFmpeg.
struct VideoFilm {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* rgb = nullptr;             // one frame as 8-bit red, green, blue, padded for the scaler
    std::vector<std::uint8_t> palette;  // FilmSettings::palette
    long frames = 0;
    std::string webmScreen;  // a 320 x 200 WebM's file, whose display size is mended at the end
};

// What every kind of film is told when it opens.
struct FilmSettings {
    FilmKind kind = FilmKind::gif;
    int descriptor = -1;  // the film's file, open for writing
    std::string path;     // a name by which a library opens that file
    int fps = 30;
    bool aspect = false;
    std::vector<std::uint8_t> palette;  // filmPalette()
};

// The video's frame size: the picture's own, or the 4:3 look with --aspect.
inline constexpr int VIDEO_ASPECT_WIDTH = 960;
inline constexpr int VIDEO_ASPECT_HEIGHT = 720;

// Each returns false with `error` set when it fails; a failed film is then
// given to its abandon function.
bool openGif(GifFilm& film, const FilmSettings& settings, std::string& error);
bool addGifFrame(GifFilm& film, std::span<const std::uint8_t, SCREEN_BYTES> pixels, std::string& error);
bool finishGif(GifFilm& film, std::string& error);
void abandonGif(GifFilm& film);

bool openVideo(VideoFilm& film, FilmKind kind, const FilmSettings& settings, std::string& error);
bool addVideoFrame(VideoFilm& film, std::span<const std::uint8_t, SCREEN_BYTES> pixels, std::string& error);
bool finishVideo(VideoFilm& film, std::string& error);
void abandonVideo(VideoFilm& film);

// The render palette widened to 8-bit red, green, blue: what every film
// shows. The program's; a module is given it in its settings.
std::vector<std::uint8_t> filmPalette();
