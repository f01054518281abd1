// row_bands.h -- map rows shared out among the machine's cores.
//
// Work done per map point with no order between the points (the day
// marches, the shading table) is split into bands of whole rows, one per
// core: the results are the same however the bands are timed.
#pragma once

#include <algorithm>
#include <array>
#include <thread>

// At most this many bands, and no band thinner than MIN_BAND_ROWS rows.
inline constexpr int MAX_BANDS = 32;
inline constexpr int MIN_BAND_ROWS = 16;

struct RowBand {
    int first;  // first row, included
    int last;   // last row, included
};

struct RowBands {
    int count;
    std::array<RowBand, MAX_BANDS> bands;
};

// Rows first..last in near-equal bands, as many as there are cores.
inline RowBands splitRows(int first, int last)
{
    RowBands split{};
    const int rows = last - first + 1;
    if (rows <= 0)
        return split;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    split.count = std::clamp(std::min(cores, rows / MIN_BAND_ROWS), 1, MAX_BANDS);
    for (int i = 0; i < split.count; ++i) {
        split.bands[static_cast<std::size_t>(i)].first = first + rows * i / split.count;
        split.bands[static_cast<std::size_t>(i)].last = first + rows * (i + 1) / split.count - 1;
    }
    return split;
}
