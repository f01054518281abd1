// height_detail.cpp -- the midpoint rule below the map's grid, cell by cell.
//
// Every value is a function of the map and its place alone: a midpoint of
// its edge's two ends and its own draw, a centre of its square's corners.
// So a cell is worked out from its four map corners on its own, and two
// cells that share an edge compute the same points on it, bit for bit.
#include "terrain/height_detail.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int CELL_POINTS_MAX = (1 << DETAIL_LEVEL_MAX) + 1;

// splitmix64's finalizer (Steele, Lea and Flood), a well-mixed bijection of
// 64-bit words: the state plus the golden-ratio increment, then two
// xor-shift-multiply rounds.
constexpr std::uint64_t splitmix64(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// The stream of one seed at one level; the places are mixed into it.
inline std::uint64_t levelStream(std::uint32_t seed, int level)
{
    return splitmix64((std::uint64_t{seed} << 8) | static_cast<std::uint64_t>(level));
}

// The upper 32 bits over 2^32, as the generator's own real draw: exact, in [0, 1).
inline double drawFrom(std::uint64_t stream, std::uint32_t x, std::uint32_t y)
{
    const std::uint64_t bits = splitmix64(stream ^ ((std::uint64_t{y} << 32) | x));
    return static_cast<double>(bits >> 32) / 4294967296.0;
}

// The midpoint of an edge `length` map cells long between heights hA and hB,
// in the generator's order: t := (r - 0.5) x D; t := t x grain; v := mean + t;
// below 1 becomes 1; from 250 up folds down, 249 - (v - 250); a fold below 1
// is raised to 1, as the generator stores it.
template <bool INTERACTIVE>
inline double displaced(double hA, double hB, double length, double r, double fixedGrain)
{
    const double grain = INTERACTIVE ? std::floor((hA + hB) / 50.0) : fixedGrain;
    double t = (r - 0.5) * length;
    t = t * grain;
    double v = (hA + hB) / 2.0 + t;
    if (v < 1.0)
        v = 1.0;
    if (v >= 250.0)
        v = 249.0 - (v - 250.0);
    return v < 1.0 ? 1.0 : v;
}

// One map cell at `level`: (2^level + 1)^2 points, row after row.
struct DetailCell {
    int points;  // a side
    std::array<double, CELL_POINTS_MAX * CELL_POINTS_MAX> h;
    double& at(int i, int j) { return h[static_cast<std::size_t>(j * points + i)]; }
};

// Cell (column, row) of the map, 0-based, from its four corners down to `level`.
template <bool INTERACTIVE>
void workOutCell(GeneratedHeights generated, const DetailSettings& settings, int level,
                 std::span<const std::uint64_t> streams, int column, int row, DetailCell& cell)
{
    const int n = 1 << level;
    cell.points = n + 1;
    const auto mapAt = [&](int i, int j) {
        return static_cast<double>(generated[static_cast<std::size_t>(j * DETAIL_MAP_SIDE + i)]);
    };
    cell.at(0, 0) = mapAt(column, row);
    cell.at(n, 0) = mapAt(column + 1, row);
    cell.at(0, n) = mapAt(column, row + 1);
    cell.at(n, n) = mapAt(column + 1, row + 1);
    double* const h = cell.h.data();
    const int stride = cell.points;
    for (int l = 1; l <= level; ++l) {
        const int shift = level - l;
        const int s = 1 << shift;  // the new points' spacing
        const int two = 2 * s;
        const double length = 2.0 / static_cast<double>(1 << l);  // the edges in map cells
        const std::uint64_t stream = streams[static_cast<std::size_t>(l)];
        // The cell's top left corner in level l's grid.
        const auto x0 = static_cast<std::uint32_t>(column) << l;
        const auto y0 = static_cast<std::uint32_t>(row) << l;
        const auto draw = [&](int i, int j) {
            return drawFrom(stream, x0 + static_cast<std::uint32_t>(i >> shift),
                            y0 + static_cast<std::uint32_t>(j >> shift));
        };
        for (int j = 0; j <= n; j += two) {  // edges along the rows
            double* const line = h + j * stride;
            for (int i = s; i < n; i += two)
                line[i] =
                    displaced<INTERACTIVE>(line[i - s], line[i + s], length, draw(i, j), settings.grain);
        }
        for (int j = s; j < n; j += two) {  // edges down the columns
            double* const line = h + j * stride;
            for (int i = 0; i <= n; i += two)
                line[i] = displaced<INTERACTIVE>(line[i - s * stride], line[i + s * stride], length,
                                                 draw(i, j), settings.grain);
        }
        // Centres: the corners' mean, no draw, summed in the generator's order.
        for (int j = s; j < n; j += two) {
            double* const line = h + j * stride;
            const double* const above = line - s * stride;
            const double* const below = line + s * stride;
            for (int i = s; i < n; i += two)
                line[i] = (below[i - s] + below[i + s] + above[i + s] + above[i - s]) / 4.0;
        }
    }
}

}  // namespace

double detailDraw(std::uint32_t seed, int level, std::uint32_t x, std::uint32_t y)
{
    return drawFrom(levelStream(seed, level), x, y);
}

void detailRegion(GeneratedHeights generated, const DetailSettings& settings, int level, int x0, int y0,
                  int width, int height, std::span<double> out)
{
    std::array<std::uint64_t, DETAIL_LEVEL_MAX + 1> streams{};
    for (int l = 1; l <= level; ++l)
        streams[static_cast<std::size_t>(l)] = levelStream(settings.seed, l);
    const int n = 1 << level;
    constexpr int LAST_CELL = DETAIL_MAP_SIDE - 2;
    const int firstRow = y0 >> level;
    const int lastRow = std::min((y0 + height - 1) >> level, LAST_CELL);
    const int firstColumn = x0 >> level;
    const int lastColumn = std::min((x0 + width - 1) >> level, LAST_CELL);
    DetailCell cell;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (settings.interactiveGrain)
                workOutCell<true>(generated, settings, level, streams, column, row, cell);
            else
                workOutCell<false>(generated, settings, level, streams, column, row, cell);
            // The cell's points inside the rectangle; an edge shared with the
            // next cell is written again, with the same values.
            const int top = std::max(row * n, y0);
            const int bottom = std::min(row * n + n, y0 + height - 1);
            const int left = std::max(column * n, x0);
            const int right = std::min(column * n + n, x0 + width - 1);
            for (int y = top; y <= bottom; ++y) {
                double* const line = out.data() + static_cast<std::size_t>(y - y0) * width;
                for (int x = left; x <= right; ++x) {
                    // "P" after the rule, on the real height.
                    const double v = cell.at(x - column * n, y - row * n) - settings.lowering;
                    line[x - x0] = v < 1.0 ? 1.0 : v;
                }
            }
        }
    }
}
