// light_field.cpp -- every point's shadow march at once, cut short exactly.
//
// A march from point P probes P - k * (lightX, lightY) against the ray
// h(P) + k * lightElevation. Beside the heights we keep, per map point Q,
// the highest ground still ahead of a ray that passes Q, measured from Q:
// Ahead(Q) = max over j >= 0 of h(Q - j * light) - j * lightElevation,
// taken over the map points on that line. Once the ray at Q is at least
// Ahead(Q), no probe from there on can find ground above it, so the march
// may stop with the lightLevel it has: the result is the full march's. Most
// points are lit and stop at their first probe; a shadowed one walks only
// as far as its last blocking ground. The points are independent, so the
// rows are shared out among the cores.
#include "render/light_field.h"

#include <algorithm>
#include <thread>

#include "render/row_bands.h"
#include "render/shading.h"

std::array<std::array<std::uint8_t, MAP_COLS>, MAP_ROWS> LightField{};

namespace {

// Ahead(Q) for every map point, [row - 1][column - 1]; 0..255.
std::array<std::array<std::uint8_t, MAP_COLS>, MAP_ROWS> Ahead{};

// The first step after which the march position along one axis lies
// outside 2..last, where the stop test holds; the probe of that step still
// counts. The position moves one way only.
int stepsToLeave(int start, int step, int last)
{
    const int first = start - step;
    if (first < 2 || first > last)
        return 1;
    if (step > 0)
        return (start - 2) / step + 1;
    if (step < 0)
        return (last - start) / -step + 1;
    return 1 << 20;  // never leaves along this axis
}

// q - by, or 0 below that: the ground ahead lowered by the ray's climb.
// Nothing is lost at 0, since every ray is at least 1 high.
inline std::uint8_t lowered(std::uint8_t q, int by)
{
    return static_cast<std::uint8_t>(q > by ? q - by : 0);
}

// Ahead for the rows firstRow..lastRow when the light has a row component:
// each point takes the ground of its neighbour one step nearer the light,
// which lies in the row before it in that order, lowered by one climb. The
// rows must reach the map's edge on the light's side.
void prepareAheadAcrossRows(int firstRow, int lastRow, int lightX, int lightY, int lightElevation)
{
    // Columns whose step towards the light stays on the map.
    const int first = std::max(1, 1 + lightX);
    const int last = std::min<int>(MAP_COLS, MAP_COLS + lightX);
    const int step = lightY > 0 ? 1 : -1;
    const int from = lightY > 0 ? firstRow : lastRow;
    const int to = lightY > 0 ? lastRow : firstRow;
    for (int row = from; row != to + step; row += step) {
        const auto& heights = HeightMap[static_cast<std::size_t>(row - 1)];
        auto& ahead = Ahead[static_cast<std::size_t>(row - 1)];
        const int previousRow = row - lightY;
        if (previousRow < 1 || previousRow > MAP_ROWS) {
            ahead = heights;  // nothing nearer the light on the map
            continue;
        }
        const auto& previous = Ahead[static_cast<std::size_t>(previousRow - 1)];
        for (int column = 1; column < first; ++column)
            ahead[static_cast<std::size_t>(column - 1)] = heights[static_cast<std::size_t>(column - 1)];
        for (int column = last + 1; column <= MAP_COLS; ++column)
            ahead[static_cast<std::size_t>(column - 1)] = heights[static_cast<std::size_t>(column - 1)];
        for (int column = first; column <= last; ++column) {
            const std::uint8_t own = heights[static_cast<std::size_t>(column - 1)];
            const std::uint8_t next = lowered(previous[static_cast<std::size_t>(column - lightX - 1)], lightElevation);
            ahead[static_cast<std::size_t>(column - 1)] = std::max(own, next);
        }
    }
}

// Ahead along each row when the light lies in the row's direction. The
// recurrence would run point after point; instead each pass doubles the
// stretch taken in, from 1 point to every point within reach of a ray that
// climbs no higher than 255.
void prepareAheadAlongRows(int firstRow, int lastRow, int lightX, int lightElevation)
{
    std::array<std::uint8_t, MAP_COLS> next{};
    for (int row = firstRow; row <= lastRow; ++row) {
        auto& ahead = Ahead[static_cast<std::size_t>(row - 1)];
        ahead = HeightMap[static_cast<std::size_t>(row - 1)];
        // ahead takes in the points j < span steps towards the light.
        for (int span = 1; span * lightElevation <= 255; span *= 2) {
            const int shift = span * lightX;
            const int drop = span * lightElevation;
            next = ahead;
            if (shift > 0) {
                for (int i = shift; i < MAP_COLS; ++i)
                    next[static_cast<std::size_t>(i)] =
                        std::max(ahead[static_cast<std::size_t>(i)], lowered(ahead[static_cast<std::size_t>(i - shift)], drop));
            } else {
                for (int i = 0; i < MAP_COLS + shift; ++i)
                    next[static_cast<std::size_t>(i)] =
                        std::max(ahead[static_cast<std::size_t>(i)], lowered(ahead[static_cast<std::size_t>(i - shift)], drop));
            }
            ahead = next;
        }
    }
}

// The march of one point whose first probe does not clear everything ahead,
// stopped once the ray does. `leave` is the step whose probe is the last.
std::uint8_t marchPoint(int column, int row, int leave, int lightX, int lightY, int lightElevation)
{
    constexpr int MOST_BLOCKED = 14;  // lightLevel 16 falls to 2 and no further
    const std::ptrdiff_t stride = -std::ptrdiff_t{lightY} * MAP_COLS - lightX;
    const std::uint8_t* height = &mapHeight(column, row);
    const std::uint8_t* ahead = &Ahead[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    int rayHeight = *height;
    int blocked = 0;
    // Every step before the last lies inside the margin, so on the map. Four
    // probes at a time without a branch each: lightLevel is 16 less the
    // blocked probes, at most 14 of them, however many are counted past the
    // fourteenth, and a march that goes on after the ray cleared everything
    // ahead counts nothing more.
    int k = 1;
    for (; k + 3 < leave; k += 4) {
        blocked += (height[stride] > rayHeight + lightElevation) +
                   (height[2 * stride] > rayHeight + 2 * lightElevation) +
                   (height[3 * stride] > rayHeight + 3 * lightElevation) +
                   (height[4 * stride] > rayHeight + 4 * lightElevation);
        height += 4 * stride;
        ahead += 4 * stride;
        rayHeight += 4 * lightElevation;
        if (blocked >= MOST_BLOCKED)
            return 2;
        if (*ahead <= rayHeight)
            return static_cast<std::uint8_t>(16 - blocked);
    }
    for (; k < leave; ++k) {
        height += stride;
        rayHeight += lightElevation;
        blocked += *height > rayHeight;
    }
    // The last step leaves the margin; its probe counts, and off the map
    // there is no ground.
    rayHeight += lightElevation;
    blocked += probeHeight(column - leave * lightX, row - leave * lightY) > rayHeight;
    return static_cast<std::uint8_t>(16 - std::min(blocked, MOST_BLOCKED));
}

void marchRows(int firstRow, int lastRow, int lightX, int lightY, int lightElevation)
{
    // The step that leaves the margin, per column and per row.
    std::array<int, MAP_COLS + 1> leaveColumn{};
    for (int column = 1; column <= MAP_COLS; ++column)
        leaveColumn[static_cast<std::size_t>(column)] = stepsToLeave(column, lightX, MAP_COLS - 2);
    // Columns whose first probe lies on the map.
    const int first = std::max(1, 1 + lightX);
    const int last = std::min<int>(MAP_COLS, MAP_COLS + lightX);

    for (int row = firstRow; row <= lastRow; ++row) {
        auto& levels = LightField[static_cast<std::size_t>(row - 1)];
        const int probeRow = row - lightY;
        if (probeRow < 1 || probeRow > MAP_ROWS) {
            levels.fill(16);  // the first probe is off the map, and the last
            continue;
        }
        const int leaveRow = stepsToLeave(row, lightY, MAP_ROWS - 2);
        const auto& heights = HeightMap[static_cast<std::size_t>(row - 1)];
        const auto& ahead = Ahead[static_cast<std::size_t>(probeRow - 1)];
        // Lit at once where the first probe finds the ray above all that lies
        // ahead of it, or lies off the map: most points, tested row-wide.
        for (int column = 1; column < first; ++column)
            levels[static_cast<std::size_t>(column - 1)] = 16;
        for (int column = last + 1; column <= MAP_COLS; ++column)
            levels[static_cast<std::size_t>(column - 1)] = 16;
        for (int column = first; column <= last; ++column) {
            const int ray = heights[static_cast<std::size_t>(column - 1)] + lightElevation;
            levels[static_cast<std::size_t>(column - 1)] =
                ahead[static_cast<std::size_t>(column - lightX - 1)] <= ray ? 16 : 0;
        }
        for (int column = first; column <= last; ++column) {
            if (levels[static_cast<std::size_t>(column - 1)] != 0)
                continue;
            const int leave = std::min(leaveColumn[static_cast<std::size_t>(column)], leaveRow);
            levels[static_cast<std::size_t>(column - 1)] =
                marchPoint(column, row, leave, lightX, lightY, lightElevation);
        }
    }
}

}  // namespace

void prepareLightField(int firstRow, int lastRow)
{
    firstRow = std::max(firstRow, 1);
    lastRow = std::min<int>(lastRow, MAP_ROWS);
    if (firstRow > lastRow)
        return;
    const int lightX = SceneSettings.lightX;
    const int lightY = SceneSettings.lightY;
    const int lightElevation = SceneSettings.lightElevation;
    if (lightX == 0 && lightY == 0) {
        // A vertical light's ray starts at the point's own height and only
        // rises: nothing is ever in the way.
        for (int row = firstRow; row <= lastRow; ++row)
            LightField[static_cast<std::size_t>(row - 1)].fill(16);
        return;
    }
    if (lightElevation < 1) {
        // Not a light the editor gives; the plain march handles it.
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = 1; column <= MAP_COLS; ++column)
                LightField[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
                    shadowMarch(column, row);
        return;
    }
    // Marches from these rows travel towards the light, down to row 1 or
    // up to the last row, or along their own rows.
    if (lightY > 0)
        prepareAheadAcrossRows(1, lastRow, lightX, lightY, lightElevation);
    else if (lightY < 0)
        prepareAheadAcrossRows(firstRow, MAP_ROWS, lightX, lightY, lightElevation);
    else
        prepareAheadAlongRows(firstRow, lastRow, lightX, lightElevation);
    // The points are independent: one band of rows per core, the calling
    // thread taking the first.
    const RowBands split = splitRows(firstRow, lastRow);
    std::array<std::thread, MAX_BANDS> workers;
    for (int i = 1; i < split.count; ++i) {
        const RowBand band = split.bands[static_cast<std::size_t>(i)];
        workers[static_cast<std::size_t>(i)] = std::thread(
            [band, lightX, lightY, lightElevation] { marchRows(band.first, band.last, lightX, lightY, lightElevation); });
    }
    marchRows(split.bands[0].first, split.bands[0].last, lightX, lightY, lightElevation);
    for (int i = 1; i < split.count; ++i)
        workers[static_cast<std::size_t>(i)].join();
}
