// film.h -- the files a flight writes: an animated GIF through giflib, an
// MP4 (H.264) or WebM (VP9) through FFmpeg's libraries, or one indexed PNG
// per frame. Each is written under a temporary name (every PNG under its
// own) and only a finished film is renamed into place; an abandoned one
// leaves nothing behind.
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
    FileHandle file;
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
    FileHandle file;
    AVFrame* rgb = nullptr;             // one frame as 8-bit red, green, blue, padded for the scaler
    std::vector<std::uint8_t> palette;  // filmPalette()
    long frames = 0;
};

// What every kind of film is told when it opens.
struct FilmSettings {
    std::string output;
    int fps = 30;
    bool aspect = false;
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

// The render palette widened to 8-bit red, green, blue: what every film shows.
std::vector<std::uint8_t> filmPalette();
