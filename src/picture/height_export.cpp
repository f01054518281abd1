// height_export.cpp -- resampling the height map to an engine's side, and
// the words and floats the file formats store.
#include "picture/height_export.h"

#include <algorithm>
#include <cmath>

namespace {

// Edge rule for the four taps: a sample on the first map point starts at -1 and reads 0, and one
// on the last reaches 513 and reads 511.
int clampIndex(int index)
{
    return std::clamp(index, 0, HEIGHT_MAP_SIDE - 1);
}

}  // namespace

// `side` must be at least 2, because side - 1 is the divisor below. The indices returned are not
// clamped, so callers repeat the edge themselves.
std::vector<ResampleTap> resampleTaps(int from, int side)
{
    const long long last = from - 1;
    const long long steps = side - 1;
    std::vector<ResampleTap> taps(static_cast<std::size_t>(side));
    for (long long i = 0; i < side; ++i) {
        // Whole-number position first, so the corners and every sample that
        // lands on a grid point get t = 0 exactly.
        const long long scaled = i * last;
        // From 512 points to a side of 1023, sample 1 has scaled = 511 and steps = 1022: point 0,
        // t = 0.5, first = -1, weights -0.0625, 0.5625, 0.5625, -0.0625.
        const long long point = scaled / steps;
        const double t = static_cast<double>(scaled - point * steps) / static_cast<double>(steps);
        const double t2 = t * t;
        const double t3 = t2 * t;
        // The weights sum to 1 for any t, so level ground keeps its height; at t = 0 they are 0,
        // 1, 0, 0 and pick the grid point alone.
        taps[static_cast<std::size_t>(i)] = {static_cast<int>(point) - 1,
                                             {(-t3 + 2.0 * t2 - t) / 2.0, (3.0 * t3 - 5.0 * t2 + 2.0) / 2.0,
                                              (-3.0 * t3 + 4.0 * t2 + t) / 2.0, (t3 - t2) / 2.0}};
    }
    return taps;
}

// The span's fixed, nonzero size means both iterators can be dereferenced.
HeightRange heightRange(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights)
{
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    return {*lowest, *highest};
}

// These sides must bypass the taps: resampled to 513, samples would lie 511/512 of a map step
// apart and miss most map points.
bool heightSideIsExact(int side)
{
    return side == HEIGHT_SIDE_PLAIN || side == HEIGHT_SIDE_EXTENDED;
}

std::vector<double> heightField(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights, int side, bool flipY)
{
    const std::size_t n = static_cast<std::size_t>(side);
    std::vector<double> field(n * n);
    // Only the row written to is flipped; map rows and taps are still taken in map order.
    const auto imageRow = [&](std::size_t y) { return flipY ? n - 1 - y : y; };
    if (heightSideIsExact(side)) {
        for (std::size_t y = 0; y < n; ++y) {
            // Rows and columns past the map's last repeat it.
            const std::size_t mapRow = std::min<std::size_t>(y, HEIGHT_MAP_SIDE - 1);
            for (std::size_t x = 0; x < n; ++x) {
                const std::size_t mapColumn = std::min<std::size_t>(x, HEIGHT_MAP_SIDE - 1);
                field[imageRow(y) * n + x] = heights[mapRow * HEIGHT_MAP_SIDE + mapColumn];
            }
        }
        return field;
    }

    const std::vector<ResampleTap> taps = resampleTaps(HEIGHT_MAP_SIDE, side);
    const HeightRange range = heightRange(heights);
    // Along the rows: every map row at the new columns.
    std::vector<double> across(HEIGHT_MAP_SIDE * n);
    // This pass leaves overshoot unclamped, so the second pass filters the true cubic values.
    for (std::size_t row = 0; row < HEIGHT_MAP_SIDE; ++row) {
        const std::uint8_t* const mapRow = heights.data() + row * HEIGHT_MAP_SIDE;
        for (std::size_t x = 0; x < n; ++x) {
            const ResampleTap& tap = taps[x];
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += tap.weights[k] * mapRow[clampIndex(tap.first + k)];
            across[row * n + x] = sum;
        }
    }
    // Down the columns, then into the map's own range.
    for (std::size_t y = 0; y < n; ++y) {
        // Map and image are both square, so the column taps serve the rows too.
        const ResampleTap& tap = taps[y];
        double* const out = field.data() + imageRow(y) * n;
        for (std::size_t x = 0; x < n; ++x) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += tap.weights[k] * across[static_cast<std::size_t>(clampIndex(tap.first + k)) * n + x];
            // Heights 0, 255, 255, 255 at t = 0.5 sum to about 270.9, which is cut to 255 here.
            out[x] = std::clamp(sum, static_cast<double>(range.lowest), static_cast<double>(range.highest));
        }
    }
    return field;
}

std::vector<std::uint16_t> heightWords(std::span<const double> field, HeightRange range, bool normalize)
{
    // Zero for a flat map, which the span test below keeps from becoming a divisor.
    const double span = range.highest - range.lowest;
    std::vector<std::uint16_t> words(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // x 257 puts a whole height in both bytes: 0 -> 0, 255 -> 65535.
        const double value = !normalize ? field[i] * 257.0
                             : span > 0 ? (field[i] - range.lowest) * 65535.0 / span
                                        : 0.0;
        // With a range of 50..150, height 100 gives 32767.5 and rounds to 32768. Clamping comes
        // before the narrowing cast, which would otherwise wrap values outside 16 bits.
        words[i] = static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
    }
    return words;
}

// Nothing is clamped here: normalized results stay in 0..1 only if `range` covers the whole field,
// as the map's own range does for heightField's result.
std::vector<float> heightFloats(std::span<const double> field, HeightRange range, bool normalize)
{
    const double span = range.highest - range.lowest;
    std::vector<float> floats(field.size());
    for (std::size_t i = 0; i < field.size(); ++i)
        floats[i] = static_cast<float>(!normalize ? field[i] / 255.0
                                       : span > 0 ? (field[i] - range.lowest) / span
                                                  : 0.0);
    return floats;
}
