// height_export.h -- the height map as other programs take it: any side from
// 64 to 4097 samples, 16-bit words or floats, the map's own range stretched
// or not.
//
// A side of 512 is the map itself and 513 repeats its last row and column;
// every other side is a grid of vertices resampled with a Catmull-Rom cubic
// (see heightField), so the corners stay the map's corners.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/png_export.h"

// The sides an exported height map may have.
inline constexpr int HEIGHT_SIDE_MIN = 64;
inline constexpr int HEIGHT_SIDE_MAX = 4097;

// The map's lowest and highest heights, 0..255.
struct HeightRange {
    int lowest;
    int highest;
};

HeightRange heightRange(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights);

// Whether a side is the map's own grid (512, or 513 by repetition), whose
// samples are the 8-bit heights themselves.
bool heightSideIsExact(int side);

// The height map at `side` x `side` samples, in height units (0..255 as reals),
// image row 0 first. Image x goes with the map column, image y with the map
// row; `flipY` puts the last row on top.
//
// Sides other than 512 and 513: sample i of N lies at map position
// i x 511 / (N - 1) (0-based), filtered with the Catmull-Rom cubic, first
// along each map row, then down the columns; positions beyond the edge repeat
// the edge. The cubic passes through every map height, so a position that
// falls on a map point gives that height exactly, and it is smooth (C1), which
// a larger map needs to gain real precision between the 256 levels. Its small
// overshoot beside steep slopes is clamped to the map's own lowest..highest.
std::vector<double> heightField(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights, int side,
                                bool flipY);

// Where sample i of `side` falls on a grid of `from` points a side, both
// spanning the same ground (0-based position i x (from - 1) / (side - 1)):
// the grid point one before it, and the Catmull-Rom weights of the four
// points from there on (indices beyond the grid repeat its edge).
struct ResampleTap {
    int first;
    std::array<double, 4> weights;
};
std::vector<ResampleTap> resampleTaps(int from, int side);

// 16-bit words of the field: h x 257 (0..255 spans 0..65535), or with
// `normalize` the range's lowest..highest stretched to 0..65535; rounded to
// the nearest. A flat map normalizes to 0.
std::vector<std::uint16_t> heightWords(std::span<const double> field, HeightRange range, bool normalize);

// Floats of the field: h / 255, or with `normalize` lowest..highest as 0..1.
std::vector<float> heightFloats(std::span<const double> field, HeightRange range, bool normalize);
