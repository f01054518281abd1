// detail_export.h -- height-map files with detail below the map's grid: the
// detailed grid (terrain/height_detail.h) at an engine's side, whole or one
// tile of it, as 16-bit words, raw r16 bytes or floats, worked out in blocks
// on several threads.
//
// A side of 511 x 2^k + 1 (1023, 2045, 4089, 8177, 16353) is level k itself:
// map point (i, j) is sample (i x 2^k, j x 2^k) and keeps h x 257 exactly.
// Any other side is resampled from the smallest level at least as large, as
// heightField resamples the map (Catmull-Rom, corners kept): sample i lies at
// i x (F - 1) / (side - 1) on the level's F points, so a map point falls
// between samples, at most half a sample from the nearest.
//
// Every sample is a function of the map and its place alone, so the bytes do
// not depend on the thread count, and a tile holds exactly the samples of
// the whole map it covers.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "terrain/height_detail.h"

// The sides a detailed height map may have.
inline constexpr int DETAIL_SIDE_MIN = 514;
inline constexpr int DETAIL_SIDE_MAX = 16385;

// The smallest level whose grid has at least `side` points a side.
int detailLevelFor(int side);

// The lowest and highest height of a level's whole grid, "P" included.
struct DetailRange {
    double lowest;
    double highest;
};
DetailRange detailRange(GeneratedHeights generated, const DetailSettings& settings, int level, int threads);

// The part of the image to write: columns left..left + width - 1, rows
// top..top + height - 1, in image coordinates (row 0 on top).
struct ImagePart {
    int left;
    int top;
    int width;
    int height;
};

// Tile (x, y) of `columns` x `rows`, 0-based from the top left: its edges at
// i x (side - 1) div columns (and rows), both included, so neighbours share
// their border samples.
ImagePart tilePart(int side, int columns, int rows, int x, int y);

// What is written: the image's side, which way up, which part, in how many threads.
struct DetailImage {
    int side;
    bool flipY;         // the last map row on top
    bool normalize;     // `range` stretched over 0..65535 (floats 0..1); else h x 257 (h / 255)
    DetailRange range;  // only with normalize
    ImagePart part;
    int threads;
};

// std::allocator that default-initialises what a vector makes without a
// value: a vector of numbers sized up front is left unset, not zeroed.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};

// A detailed map's samples. Every one is written by the thread that works
// out its block, so the buffer is not zeroed first: that zeroing, and the
// first touch of every page with it, took a third of the time on 15 threads.
template <class T>
using DetailSamples = std::vector<T, UnsetAllocator<T>>;

// The part's samples, row after row: words as heightWords makes them, or
// floats as heightFloats makes them.
DetailSamples<std::uint16_t> detailWords(GeneratedHeights generated, const DetailSettings& settings,
                                         const DetailImage& image);
DetailSamples<float> detailFloats(GeneratedHeights generated, const DetailSettings& settings,
                                  const DetailImage& image);
// The words as r16's little-endian bytes, into `bytes`, sized to fit: a
// buffer given again keeps its pages.
void detailR16(GeneratedHeights generated, const DetailSettings& settings, const DetailImage& image,
               DetailSamples<std::uint8_t>& bytes);
