// fractal_map.cpp -- the height map grown by recursive midpoint displacement.
//
// The map depends only on the seed, the grain and the interactive method:
// the map is cleared and the random state reloaded before anything is drawn,
// and the squares are visited depth first in a fixed order, so a midpoint
// shared by two squares is always computed by the same one of them.
//
// That order, and which points are still unset when a square is reached,
// never depend on the seed either: the map starts cleared and every height
// written is 1..249. So a full generation's walk takes down its course, a
// flat list of the midpoints it draws and the centres it averages, and
// later generations that no key stops follow it, without the recursion and
// its tests of set points. The walk remains for a generation that a key
// stops, where it must stop exactly before the next square, for the first
// maps of a run and for overwriting heights.
#include "terrain/fractal_map.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/platform.h"
#include "scene/key_test.h"
#include "scene/scene.h"

namespace {

constexpr std::size_t MAP_POINTS = std::size_t{MAP_ROWS} * MAP_COLS;

// The control panel's thumbnail: map point (x, y) shows at thumbnail row
// y * 100 div 512 and column x * 100 div 512, both 0..100, from screen
// column and row 10.
inline int thumbnailCell(int coordinate, int size)
{
    // Coordinates are positive: unsigned division is a shift.
    return static_cast<int>(static_cast<unsigned>(coordinate) * 100 / static_cast<unsigned>(size));
}
inline std::size_t thumbnailPixel(int row, int column)
{
    return static_cast<std::size_t>((10 + row) * SCREEN_WIDTH + 10 + column);
}

// The map as one run of bytes, row after row.
inline std::uint8_t* heights(Scene& scene)
{
    return reinterpret_cast<std::uint8_t*>(scene.heightMap.data());
}

// What a generation reads of the settings is taken once into the scene's
// `generation`: nothing else writes them while it runs. The interactive
// method's grain is kept there and stored back into the settings when the
// generation returns.

// Map row y (1-based); column x of it is at [x - 1].
inline std::uint8_t* mapRow(Scene& scene, int y)
{
    return scene.heightMap[static_cast<std::size_t>(y - 1)].data();
}

// The grain over 2^32, the scale of a random state; exact, being a power of two.
inline double stateGrain(double grain)
{
    return grain / 4294967296.0;
}

// (hA + hB) / 2 for every sum of two heights, looked up rather than converted.
constexpr auto MEANS = [] {
    std::array<double, 511> means{};
    for (std::size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = static_cast<double>(sum) / 2.0;
    return means;
}();

// The height of the midpoint of an edge `length` cells long between the
// heights hA and hB, for the random state `random` just drawn. Written out,
// the rule is: r := random / 2^32; t := (r - 0.5) * length; t := t *
// grain; v := (hA + hB) / 2 + t; v < 1 becomes 1, v >= 250 folds down to
// 249 - (v - 250) and is then raised to 1 if below; stored truncated.
// Here in fewer steps to the same bits:
// - (r - 0.5) * length is exact, (random - 2^31) * length / 2^32 with at
//   most 41 bits, so t * grain is that whole number times grain / 2^32,
//   rounded once as before;
// - the fold 249 - (v - 250) is exactly 499 - v, and the clamps and the
//   fold come to the least of trunc(v) and trunc(499 - v), raised to 1,
//   selected without a branch on the noise. Truncation never reverses an
//   order, so that is the least of v and 499 - v, raised to 1, truncated:
//   one conversion (which WebAssembly makes at a cost) in place of two.
// The rounding order is the map: the product t, rounded, then the sum v,
// rounded. A fused multiply-add would round once and now and then change a
// height, so the build forbids contraction (-ffp-contract=off, CMakeLists.txt).
inline std::uint8_t displacedHeight(int hA, int hB, int length, std::uint32_t random, double grainPerState)
{
    const auto centred = static_cast<std::int64_t>(static_cast<std::int32_t>(random ^ 0x80000000u));
    const double t = static_cast<double>(centred * length) * grainPerState;
    const double v = MEANS[static_cast<std::size_t>(hA + hB)] + t;
    // A raw value beyond 498 folds below 1; it is raised to 1 so that no
    // stored height is 0, which would read as a point not yet set.
    return static_cast<std::uint8_t>(std::max(std::min(v, 499.0 - v), 1.0));
}

// A full generation's course: the squares, their order and which of their
// points are still unset when a square is reached are the same for every
// seed, so a generation's walk can take down, as it goes, the midpoints it
// draws and the centres it averages, in order, for later ones to follow.
// Taking it down costs more than a walk, so it is done on the second
// generation of a run: a run that makes one map (quarvel-render) never pays.

// Each step of the course (CourseStep, scene/scene.h) is the midpoint of
// an edge or the centre of a square; the scene keeps the course, claimed on
// the first charting.

inline std::uint32_t offsetOf(Scene& scene, const std::uint8_t& point)
{
    return static_cast<std::uint32_t>(&point - heights(scene));
}

inline void chartStep(Scene& scene, const std::uint8_t& first, const std::uint8_t& last,
                      const std::uint8_t& target, std::uint32_t span)
{
    GeneratorCourse& course = scene.course;
    course.steps[course.stepCount++] = {offsetOf(scene, first), offsetOf(scene, last),
                                        offsetOf(scene, target), span};
}

// displaceMidpoint for the midpoint `middle` of an edge `length` cells long
// between the points a and b, with the settings taken once and the random
// state in a variable of the walk's own, so that it can stay in a register
// across the keyboard tests. Returns the state after.
template <bool OVERWRITE, bool INTERACTIVE>
inline std::uint32_t displace(Scene& scene, std::uint8_t& middle, const std::uint8_t& a,
                              const std::uint8_t& b, int length, std::uint32_t random)
{
    // A midpoint already set draws no random number.
    if (!OVERWRITE && middle != 0)
        return random;
    const int hA = a;
    const int hB = b;
    if constexpr (INTERACTIVE)
        scene.generation.grain = static_cast<double>((hA + hB) / 50);
    random = random * RANDOM_MULTIPLIER + 1;
    middle = displacedHeight(hA, hB, length, random, stateGrain(scene.generation.grain));
    if (scene.course.charting)
        chartStep(scene, a, b, middle, static_cast<std::uint32_t>(length));
    return random;
}

inline bool splits(int x1, int y1, int x2, int y2)
{
    return x2 - x1 >= 2 || y2 - y1 >= 2;
}

template <bool OVERWRITE, bool INTERACTIVE>
std::uint32_t subdivide(Scene& scene, int x1, int y1, int x2, int y2, std::uint32_t random);

// subdivideSquare with the settings taken once and the random state passed
// along; returns the state after. SMALL: the square is at most 2 wide and
// deep, three in four of all squares, so its sub-squares are too small to
// split: their calls would only test the keyboard, and the tests are made
// here in their place. Small squares are split in line by their parents.
template <bool OVERWRITE, bool INTERACTIVE, bool SMALL>
inline std::uint32_t split(Scene& scene, int x1, int y1, int x2, int y2, std::uint32_t random)
{
    // The waiting key is left for the menu, which takes it as its next command.
    if (stopWaiting(scene)) {
        scene.generation.stopped = true;
        scene.course.charting = false;  // a walk that a key stops is no course
        return random;
    }
    if (!splits(x1, y1, x2, y2))
        return random;
    // Whole-number halves: a square of odd width splits unevenly.
    const int xm = static_cast<int>(static_cast<unsigned>(x1 + x2) / 2);
    const int ym = static_cast<int>(static_cast<unsigned>(y1 + y2) / 2);
    std::uint8_t* const top = mapRow(scene, y1);
    std::uint8_t* const middle = mapRow(scene, ym);
    std::uint8_t* const bottom = mapRow(scene, y2);
    const int width = x2 - x1;
    const int depth = y2 - y1;
    // Columns as indices into the rows.
    const int left = x1 - 1;
    const int centreColumn = xm - 1;
    const int right = x2 - 1;

    // The edges along row y1, column x2, row y2 and column x1, in this order.
    random = displace<OVERWRITE, INTERACTIVE>(scene, top[centreColumn], top[left], top[right], width, random);
    random = displace<OVERWRITE, INTERACTIVE>(scene, middle[right], top[right], bottom[right], depth, random);
    random = displace<OVERWRITE, INTERACTIVE>(scene, bottom[centreColumn], bottom[left], bottom[right], width,
                                              random);
    random = displace<OVERWRITE, INTERACTIVE>(scene, middle[left], top[left], bottom[left], depth, random);

    // A centre that an earlier square set as its edge midpoint keeps it.
    std::uint8_t& centre = middle[centreColumn];
    if (centre == 0) {
        centre =
            static_cast<std::uint8_t>((unsigned{bottom[left]} + bottom[right] + top[right] + top[left]) / 4);
        if (scene.course.charting)
            chartStep(scene, top[left], bottom[right], centre,
                      static_cast<std::uint32_t>(width) | COURSE_CENTRE);
    }

    // The four sub-squares, depth first, in this order.
    if constexpr (SMALL) {
        stopWaiting(scene);
        stopWaiting(scene);
        stopWaiting(scene);
        stopWaiting(scene);
    } else if (width <= 4 && depth <= 4) {  // sub-squares at most 2 wide and deep
        random = split<OVERWRITE, INTERACTIVE, true>(scene, x1, y1, xm, ym, random);
        random = split<OVERWRITE, INTERACTIVE, true>(scene, xm, ym, x2, y2, random);
        random = split<OVERWRITE, INTERACTIVE, true>(scene, x1, ym, xm, y2, random);
        random = split<OVERWRITE, INTERACTIVE, true>(scene, xm, y1, x2, ym, random);
    } else {
        random = subdivide<OVERWRITE, INTERACTIVE>(scene, x1, y1, xm, ym, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(scene, xm, ym, x2, y2, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(scene, x1, ym, xm, y2, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(scene, xm, y1, x2, ym, random);
    }

    // Painted on the way out, so the smallest squares show first; a stopped
    // generation still paints the squares that were under way.
    const int row = thumbnailCell(ym, MAP_ROWS);
    const int column = thumbnailCell(xm, MAP_COLS);
    scene.screen[thumbnailPixel(row, column)] = centre;
    if (scene.course.charting) {
        scene.course.painted[static_cast<std::size_t>(row * THUMBNAIL_SIDE + column)] =
            static_cast<std::int32_t>(offsetOf(scene, centre));
        ++scene.course.squares;
    }
    return random;
}

// A square of any size, by its own call.
template <bool OVERWRITE, bool INTERACTIVE>
std::uint32_t subdivide(Scene& scene, int x1, int y1, int x2, int y2, std::uint32_t random)
{
    if (x2 - x1 <= 2 && y2 - y1 <= 2)
        return split<OVERWRITE, INTERACTIVE, true>(scene, x1, y1, x2, y2, random);
    return split<OVERWRITE, INTERACTIVE, false>(scene, x1, y1, x2, y2, random);
}

// The walk from square (x1, y1)-(x2, y2) with the settings as they stand;
// the random state and, with the interactive method, the grain are left in
// the settings as the plain walk leaves them.
void generate(Scene& scene, int x1, int y1, int x2, int y2)
{
    scene.generation.stopped = false;
    scene.generation.overwrite = scene.settings.overwriteHeights;
    scene.generation.interactive = scene.settings.interactiveGrain;
    scene.generation.grain = scene.settings.grain;
    std::uint32_t random = scene.randomState;
    if (scene.generation.overwrite)
        random = scene.generation.interactive ? subdivide<true, true>(scene, x1, y1, x2, y2, random)
                                              : subdivide<true, false>(scene, x1, y1, x2, y2, random);
    else
        random = scene.generation.interactive ? subdivide<false, true>(scene, x1, y1, x2, y2, random)
                                              : subdivide<false, false>(scene, x1, y1, x2, y2, random);
    scene.randomState = random;
    scene.settings.grain = scene.generation.grain;
}

// The whole generation from the corners on, no key stopping it; returns the
// random state after. The grain, with the interactive method, is kept in
// `grain` and left there as the last midpoint drawn set it.
template <bool INTERACTIVE>
std::uint32_t followCourse(Scene& scene, std::uint32_t random, double& grain)
{
    std::uint8_t* const map = heights(scene);
    // Taken once: the heights written below are bytes, which may alias
    // anything of the scene as far as the compiler knows.
    const CourseStep* const steps = scene.course.steps.data();
    const std::uint32_t stepCount = scene.course.stepCount;
    double g = grain;
    double perState = stateGrain(g);
    for (std::uint32_t i = 0; i < stepCount; ++i) {
        const CourseStep& step = steps[i];
        const unsigned hA = map[step.first];
        const unsigned hB = map[step.last];
        if ((step.span & COURSE_CENTRE) != 0) {
            const std::uint32_t width = step.span & ~COURSE_CENTRE;
            const unsigned sum = hA + hB + map[step.first + width] + map[step.last - width];
            map[step.target] = static_cast<std::uint8_t>(sum / 4);
            continue;
        }
        if constexpr (INTERACTIVE) {
            g = static_cast<double>((hA + hB) / 50);
            perState = stateGrain(g);
        }
        random = random * RANDOM_MULTIPLIER + 1;
        map[step.target] = displacedHeight(static_cast<int>(hA), static_cast<int>(hB),
                                           static_cast<int>(step.span), random, perState);
    }
    grain = g;
    return random;
}

// The thumbnail as the walk leaves it: each pixel shows the centre of the
// last square painted there, and no centre changes once set.
void paintThumbnail(Scene& scene)
{
    const std::uint8_t* const map = heights(scene);
    for (int row = 0; row < THUMBNAIL_SIDE; ++row)
        for (int column = 0; column < THUMBNAIL_SIDE; ++column) {
            const std::int32_t point =
                scene.course.painted[static_cast<std::size_t>(row * THUMBNAIL_SIDE + column)];
            if (point >= 0)
                scene.screen[thumbnailPixel(row, column)] = map[static_cast<std::size_t>(point)];
        }
}

}  // namespace

bool createMap(Scene& scene)
{
    for (auto& row : scene.heightMap)
        row.fill(0);
    // All 32 bits of the seed become the state.
    scene.randomState = static_cast<std::uint32_t>(scene.settings.seed);
    // The corners are drawn in this order; the draw order is part of the map.
    mapHeight(scene, 1, 1) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, 1, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, MAP_COLS, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);
    mapHeight(scene, MAP_COLS, 1) = static_cast<std::uint8_t>(randomInt(scene, 230) + 1);

    const bool overwrite = scene.settings.overwriteHeights;
    if (scene.course.charted && !overwrite && stopFreeFor(scene, scene.course.keyTests)) {
        scene.randomState = scene.settings.interactiveGrain
                                ? followCourse<true>(scene, scene.randomState, scene.settings.grain)
                                : followCourse<false>(scene, scene.randomState, scene.settings.grain);
        paintThumbnail(scene);
        return true;
    }
    // A key comes within the generation, or there is no course yet, or the
    // heights are overwritten: walk, testing the keyboard square by square.
    // From the second walk on, take the course down unless a key stops it.
    const bool chart = !scene.course.charted && scene.course.walked && !overwrite;
    if (chart) {
        scene.course.squares = 0;
        scene.course.stepCount = 0;
        scene.course.steps.resize(MAP_POINTS);
        scene.course.painted.fill(-1);
    }
    scene.course.charting = chart;
    generate(scene, 1, 1, MAP_COLS, MAP_ROWS);
    if (chart) {
        scene.course.charted = scene.course.charting;
        scene.course.keyTests =
            1 + 4 * scene.course.squares;  // the whole map, and four sub-squares per square split
    }
    scene.course.charting = false;
    scene.course.walked = true;
    return !scene.generation.stopped;
}

void forgetGeneratorCourse(Scene& scene)
{
    scene.course.charted = false;
}

void subdivideSquare(Scene& scene, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2)
{
    generate(scene, x1, y1, x2, y2);
}

void displaceMidpoint(Scene& scene, std::uint16_t xa, std::uint16_t ya, std::uint16_t xm, std::uint16_t ym,
                      std::uint16_t xb, std::uint16_t yb)
{
    scene.generation.grain = scene.settings.grain;
    // The edge's length in cells; one of the two terms is always 0.
    const int length = (ya > yb ? ya - yb : yb - ya) + (xa > xb ? xa - xb : xb - xa);
    std::uint8_t& middle = mapHeight(scene, xm, ym);
    const std::uint8_t& a = mapHeight(scene, xa, ya);
    const std::uint8_t& b = mapHeight(scene, xb, yb);
    const bool overwrite = scene.settings.overwriteHeights;
    if (scene.settings.interactiveGrain)
        scene.randomState = overwrite ? displace<true, true>(scene, middle, a, b, length, scene.randomState)
                                      : displace<false, true>(scene, middle, a, b, length, scene.randomState);
    else
        scene.randomState = overwrite
                                ? displace<true, false>(scene, middle, a, b, length, scene.randomState)
                                : displace<false, false>(scene, middle, a, b, length, scene.randomState);
    scene.settings.grain = scene.generation.grain;
}
