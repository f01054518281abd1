// height_detail.h -- detail below the map's grid: the midpoint rule carried on
// inside every cell of the generated map, for height-map files larger than 512.
//
// Level k splits every map cell 2^k ways: the level's grid has 511 x 2^k + 1
// points a side, and its point (i x 2^k, j x 2^k) is map point (i, j), kept
// exactly. Each level halves the edges of the one before: an edge's midpoint
// is the mean of its ends plus (r - 0.5) x D x grain, D the edge's length in
// map cells (1 at level 1, halving), clamped at 1 and folded below 250 as the
// generator does, in real numbers; a square's centre is the mean of its four
// corners. Interactive grain: each edge takes (hA + hB) div 50 of its own
// ends, the whole part of their sum over 50.
//
// r comes from a counter-based draw keyed by the seed, the level and the
// midpoint's place in the level's grid, not from the generator's sequence,
// so any part of the grid, in any order and on any thread, comes out the
// same, a cell's shared edges agree with its neighbour's, and level k seen
// at every other point is level k - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The finest level: 16353 points a side.
inline constexpr int DETAIL_LEVEL_MAX = 5;

// The generated map, 512 rows of 512 heights, row 1 first, before "P".
inline constexpr int DETAIL_MAP_SIDE = 512;
using GeneratedHeights = std::span<const std::uint8_t, std::size_t{DETAIL_MAP_SIDE} * DETAIL_MAP_SIDE>;

// What the detail depends on besides the map.
struct DetailSettings {
    std::uint32_t seed;
    double grain;           // ignored with interactiveGrain
    bool interactiveGrain;  // each edge's grain from its ends
    double lowering;        // "P" applied afterwards: water level x presses; below 1 becomes 1
};

// Points a side of level `level` (0: the map itself).
constexpr int detailSide(int level)
{
    return (DETAIL_MAP_SIDE - 1) * (1 << level) + 1;
}

// The random draw in [0, 1) for the midpoint at (x, y) of level `level`'s
// grid: splitmix64 over the seed and level, then over the place.
double detailDraw(std::uint32_t seed, int level, std::uint32_t x, std::uint32_t y);

// The heights of the rectangle of level `level` (1..DETAIL_LEVEL_MAX) from
// column x0 and row y0 (0-based, row 0 = map row 1), `width` x `height`
// points, row after row into `out` (width x height reals, 1 up to below
// 250). Only the map cells that the rectangle touches are worked out.
void detailRegion(GeneratedHeights generated, const DetailSettings& settings, int level, int x0, int y0,
                  int width, int height, std::span<double> out);
