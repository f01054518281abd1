// png_export.h -- pictures and height maps as PNG and raw files for other programs.
//
// The encoders are pure: bytes in, bytes out, no globals, so a fuzzer or a
// test can drive them directly. The file writers put the bytes under a
// temporary name and rename it over the target, so a failed write never
// leaves a partial file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/byte_sink.h"
#include "platform/platform.h"

// The aspect-corrected picture: each screen pixel becomes 5 x 6 pixels, so
// 320 x 200 shows at 1600 x 1200 with the 4:3 look of the display.
inline constexpr int ASPECT_SCALE_X = 5;
inline constexpr int ASPECT_SCALE_Y = 6;

// The height map as the generator leaves it: 512 rows of 512 heights, row 1 first.
inline constexpr int HEIGHT_MAP_SIDE = 512;
inline constexpr std::size_t HEIGHT_MAP_BYTES = HEIGHT_MAP_SIDE * HEIGHT_MAP_SIDE;

// The side of an exported height map: the map itself, or with the last row and
// column repeated for engines that want 2^n + 1 samples.
inline constexpr int HEIGHT_SIDE_PLAIN = 512;
inline constexpr int HEIGHT_SIDE_EXTENDED = 513;

// One tEXt chunk: keyword (1..79 Latin-1 characters) and its text.
struct PngText {
    std::string keyword;
    std::string text;
};

// An indexed PNG (8-bit palette, 256 entries) of the picture: 320 x 200, or
// 1600 x 1200 with `aspect`. The palette is 768 bytes of 6-bit components,
// widened, with an sBIT chunk of 6 saying so; at 320 x 200 a pHYs chunk gives
// the display's pixel shape, 5 wide to 6 high. No time stamp, so the same
// input gives the same bytes. False when the encoder fails.
bool encodePicturePng(std::span<const std::uint8_t, SCREEN_BYTES> pixels,
                      std::span<const std::uint8_t, PALETTE_BYTES> palette, bool aspect,
                      std::span<const PngText> texts, std::vector<std::uint8_t>& png);

// The 16-bit samples of the height map: h x 257, so 0..255 spans 0..65535.
// Image x is map column 1..512, image y map row 1..512; `side` 513 repeats row
// 512 and column 512 once more, other sides are resampled as heightField
// (height_export.h) says; `flipY` then puts the last row on top.
std::vector<std::uint16_t> heightSamples(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights, int side,
                                         bool flipY);

// A square grayscale PNG of the samples: bitDepth 16 (stored big-endian as PNG
// wants) or 8 (each sample's upper byte). A `significantBits` of 1..bitDepth
// writes an sBIT chunk saying how many bits the data truly has (8 for a 16-bit
// image of whole heights x 257). False when the encoder fails.
bool encodeGrayPng(std::span<const std::uint16_t> samples, int side, int bitDepth,
                   std::span<const PngText> texts, std::vector<std::uint8_t>& png, int significantBits = 0);

// How zlib looks for repeats in a grayscale PNG: its usual search (the 512
// map's files, whose bytes stay as they always were), or runs only, which
// in a detailed map's noisy rows finds as much in a quarter of the time.
enum class PngDeflate { usual, runs };

// The same PNG into a sink, as it is made; false also when the sink refuses bytes.
bool encodeGrayPng(std::span<const std::uint16_t> samples, int side, int bitDepth,
                   std::span<const PngText> texts, const ByteSink& sink, int significantBits = 0,
                   PngDeflate deflate = PngDeflate::usual);

// The samples as raw 16-bit little-endian words, row by row: exactly
// 2 x samples.size() bytes, no header.
std::vector<std::uint8_t> encodeR16(std::span<const std::uint16_t> samples);

// Write the bytes to `path` through a temporary file in the same directory,
// flushed and renamed over the target. On failure `error` says why and no
// file is left behind.
bool writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);
