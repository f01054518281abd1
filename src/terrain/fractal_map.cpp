// fractal_map.cpp -- the height map grown by recursive midpoint displacement.
//
// The map depends only on the seed, the grain and the interactive method:
// the map is cleared and the random state reloaded before anything is drawn,
// and the squares are visited depth first in a fixed order, so a midpoint
// shared by two squares is always computed by the same one of them. The
// recursion is ten calls deep for a 512 x 512 map and uses no heap.
#include "terrain/fractal_map.h"

#include "platform/platform.h"
#include "shell/settings.h"
#include "terrain/random_source.h"

namespace {

// The screen pixel of the control panel's thumbnail that shows map point
// (x, y): the thumbnail square spans screen columns and rows 10..109.
int thumbnailOffset(int x, int y)
{
    return (10 + (y * 100) / MAP_ROWS) * SCREEN_WIDTH + 10 + (x * 100) / MAP_COLS;
}

// What a generation reads of the settings, taken once: nothing else writes
// them while it runs. The interactive method's grain is kept here and
// stored back into the settings when the generation returns.
struct Generation {
    bool overwrite;
    bool interactive;
    double grain;
};

Generation generation{};

// The height of map point (x, y), both 1-based.
inline std::uint8_t& height(int x, int y)
{
    return HeightMap[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
}

// displaceMidpoint with the settings taken once.
inline void displace(int xa, int ya, int xm, int ym, int xb, int yb)
{
    std::uint8_t& middle = height(xm, ym);
    // A midpoint already set draws no random number.
    if (!generation.overwrite && middle != 0)
        return;
    const int hA = height(xa, ya);
    const int hB = height(xb, yb);
    // The edge's length in cells; one of the two terms is always 0.
    const int length = (ya > yb ? ya - yb : yb - ya) + (xa > xb ? xa - xb : xb - xa);
    if (generation.interactive)
        generation.grain = static_cast<double>((hA + hB) / 50);

    // In this order, in double precision: the stored heights depend on it.
    double t = (randomReal() - 0.5) * length;
    t = t * generation.grain;
    double v = (hA + hB) / 2.0 + t;  // the mean from the integer sum is exact
    if (v < 1.0)
        v = 1.0;
    // Fold back down from the ceiling: 250 becomes 249, 300 becomes 199.
    if (v >= 250.0)
        v = 249.0 - (v - 250.0);
    // A raw value beyond 498 folds below 1; it is raised to 1 so that no
    // stored height is 0, which would read as a point not yet set.
    if (v < 1.0)
        v = 1.0;
    middle = static_cast<std::uint8_t>(static_cast<int>(v));  // truncated toward zero: 1..249
}

inline bool splits(int x1, int y1, int x2, int y2) { return x2 - x1 >= 2 || y2 - y1 >= 2; }

// subdivideSquare with the settings taken once. A sub-square too small to
// split would only test the keyboard and return: that test is made here,
// in its place, without the call.
void subdivide(int x1, int y1, int x2, int y2)
{
    // The waiting key is left for the menu, which takes it as its next command.
    if (keyPressed())
        return;
    if (!splits(x1, y1, x2, y2))
        return;
    // Whole-number halves: a square of odd width splits unevenly.
    const int xm = (x1 + x2) / 2;
    const int ym = (y1 + y2) / 2;

    displace(x1, y1, xm, y1, x2, y1);
    displace(x2, y1, x2, ym, x2, y2);
    displace(x1, y2, xm, y2, x2, y2);
    displace(x1, y1, x1, ym, x1, y2);

    // A centre that an earlier square set as its edge midpoint keeps it.
    std::uint8_t& centre = height(xm, ym);
    if (centre == 0) {
        const int sum = height(x1, y2) + height(x2, y2) + height(x2, y1) + height(x1, y1);
        centre = static_cast<std::uint8_t>(sum / 4);
    }

    // The four sub-squares, depth first, in this order.
    const int squares[4][4] = {{x1, y1, xm, ym}, {xm, ym, x2, y2}, {x1, ym, xm, y2}, {xm, y1, x2, ym}};
    for (const auto& q : squares) {
        if (splits(q[0], q[1], q[2], q[3]))
            subdivide(q[0], q[1], q[2], q[3]);
        else
            keyPressed();  // what the sub-square's own call would do, and all it would do
    }

    // Painted on the way out, so the smallest squares show first; a stopped
    // generation still paints the squares that were under way.
    screenMemory[static_cast<std::size_t>(thumbnailOffset(xm, ym))] = centre;
}

void beginGeneration()
{
    generation.overwrite = SceneSettings.overwriteHeights;
    generation.interactive = SceneSettings.interactiveGrain;
    generation.grain = SceneSettings.grain;
}

void endGeneration() { SceneSettings.grain = generation.grain; }

}  // namespace

void createMap()
{
    for (auto& row : HeightMap)
        row.fill(0);
    // All 32 bits of the seed become the state.
    randomState = static_cast<std::uint32_t>(SceneSettings.seed);
    // The corners are drawn in this order; the draw order is part of the map.
    mapHeight(1, 1) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(1, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(MAP_COLS, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(MAP_COLS, 1) = static_cast<std::uint8_t>(randomInt(230) + 1);
    beginGeneration();
    subdivide(1, 1, MAP_COLS, MAP_ROWS);
    endGeneration();
}

void subdivideSquare(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2)
{
    beginGeneration();
    subdivide(x1, y1, x2, y2);
    endGeneration();
}

void displaceMidpoint(std::uint16_t xa, std::uint16_t ya, std::uint16_t xm, std::uint16_t ym,
                      std::uint16_t xb, std::uint16_t yb)
{
    beginGeneration();
    displace(xa, ya, xm, ym, xb, yb);
    endGeneration();
}
