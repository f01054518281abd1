// scene.h -- one scene: everything a landscape owns, in one record.
//
// A program holds one scene, made in its entry and handed down to every
// operation; a library caller may hold many, each used from one thread at a
// time. Nothing of a scene lives outside it, so two scenes never share a
// byte: the settings, the grids, the random state, its screen and palette,
// the text cursor and the working storage of the renderers and the
// generator. The device (window, keys, speaker) is not the scene's: a
// program's scene is shown on it and stopped by its keys, a library's scene
// has none and is stopped only by its stop request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/settings.h"

inline constexpr std::int16_t EDGE_EMPTY = 400;  // leftX of a row holding no point

// Per screen row the leftmost and rightmost x recorded since the last reset,
// with the values the edges carried there.
struct EdgeTable {
    std::int16_t topRow;                       // smallest row recorded; 400 after reset
    std::int16_t bottomRow;                    // largest row recorded; 0 after reset
    std::array<std::int16_t, 200> leftX;       // EDGE_EMPTY after reset
    std::array<std::int16_t, 200> rightX;      // 0 after reset
    std::array<std::int16_t, 200> leftValue;   // not reset
    std::array<std::int16_t, 200> rightValue;  // not reset
};

// ------------------------------------------------- working storage
//
// What the renderers and the generator keep between the steps of one
// operation (or, for the generator's course, between generations). Plain
// data; the operations that fill it live in render/ and terrain/.

// The light field's grids keep a border of zeros around the map: a probe
// lands at most 2 rows off it, and a block of 16 points reads up to 15
// columns beyond the probe of its last marching lane.
inline constexpr int LIGHT_BORDER_ROWS = 2;
inline constexpr int LIGHT_BORDER_COLUMNS = 32;
inline constexpr int LIGHT_STRIDE = MAP_COLS + 2 * LIGHT_BORDER_COLUMNS;
inline constexpr int LIGHT_PADDED_ROWS = MAP_ROWS + 2 * LIGHT_BORDER_ROWS;
using BorderedGrid = std::array<std::uint8_t, LIGHT_PADDED_ROWS * LIGHT_STRIDE>;

// The light of the marches readied by prepareLightMarches, and the step
// that leaves the margin per column.
struct LightMarches {
    enum class Kind { vertical, plain, blocks } kind;
    int lightX;
    int lightY;
    int lightElevation;
    std::array<std::uint8_t, MAP_COLS + 1> leaveColumn;
};

// A point's detailed shading but for its noise draw (render/detailed_shade.h).
struct ShadePoint {
    std::int16_t landTerm;     // land: v + 28 less the noise by day, slopeShade + 23 less halfJitter by night
    std::uint8_t waterColour;  // water: its colour (9..20); 0 for land
    std::uint16_t distance;    // by night the eyeDistance (100 and more), by day 0
};

// One step of the generator's course (terrain/fractal_map.cpp): the
// midpoint of the edge from `first` to `last`, `span` cells long, or the
// centre of the square with the top left corner `first`, the bottom right
// corner `last` and the width span & ~COURSE_CENTRE. Points are map offsets.
struct CourseStep {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t target;
    std::uint32_t span;
};
inline constexpr std::uint32_t COURSE_CENTRE = 0x80000000;
inline constexpr int THUMBNAIL_SIDE = 101;

struct GeneratorCourse {
    bool walked = false;         // a generation has walked the squares before
    bool charted = false;        // the steps below are a whole map's course
    bool charting = false;       // the walk under way takes the course down
    std::uint32_t squares = 0;   // the squares split, each painting once
    std::uint32_t keyTests = 0;  // the walk's tests of the keyboard: one per square entered
    std::uint32_t stepCount = 0;
    std::vector<CourseStep> steps;  // claimed when first charted: each point but the corners, once at most
    // Per thumbnail pixel, the offset of the map point painted there last; -1: none.
    std::array<std::int32_t, THUMBNAIL_SIDE * THUMBNAIL_SIDE> painted{};
};

// What a generation reads of the settings, taken once; the interactive
// method's grain is kept here and stored back when the generation returns.
struct Generation {
    bool overwrite;
    bool interactive;
    double grain;
    bool stopped;  // the walk under way was stopped
};

// --------------------------------------------------------- the scene

struct Scene {
    SceneSettingsRecord settings{};
    HeightGrid heightMap{};
    MarkGrid markPlane{};
    DepthGrid depthBuffer{};
    EdgeTable edgeTable{};
    std::uint32_t randomState = 0;
    std::array<std::uint8_t, SCREEN_BYTES> screen{};
    std::array<std::uint8_t, PALETTE_BYTES> palette{};  // as last loaded, 6-bit components
    TextCursor cursor{};

    // A program's scene: drawn on the display and stopped by a waiting key.
    // A scene without it touches no device and runs to the end unless
    // stopRequest is set.
    bool device = false;
    // True only while a flight frame is drawn: a key typed meanwhile waits
    // for the end of the picture instead of ending it.
    bool drawWhole = false;
    // Set by a caller, from any thread, to stop the operation under way at
    // its next key test, as a key would. The operation leaves it set.
    std::atomic<bool> stopRequest{false};

    // Working storage.
    std::array<std::array<std::uint8_t, MAP_COLS>, MAP_ROWS> lightField{};  // render/light_field.h
    BorderedGrid lightGround{};
    BorderedGrid lightAhead{};
    LightMarches lightMarches{};
    std::array<std::array<ShadePoint, MAP_COLS>, MAP_ROWS> shadeTable{};  // render/perspective.cpp
    Generation generation{};
    GeneratorCourse course{};
};

// A new scene, on the heap (it is a few megabytes): every grid and buffer
// zero, no settings yet. A program's scene is on the device.
inline std::unique_ptr<Scene> makeScene(bool device)
{
    auto scene = std::make_unique<Scene>();
    scene->device = device;
    return scene;
}

// A scene without a device that renders as `from` would: its settings, map,
// mark plane and random state. The rest is working storage that every
// render fills before it reads.
inline std::unique_ptr<Scene> makeSceneLike(const Scene& from)
{
    std::unique_ptr<Scene> scene = makeScene(false);
    scene->settings = from.settings;
    scene->heightMap = from.heightMap;
    scene->markPlane = from.markPlane;
    scene->randomState = from.randomState;
    return scene;
}

// The height at map column `column`, row `row`, both 1-based.
inline std::uint8_t& mapHeight(Scene& scene, int column, int row)
{
    return scene.heightMap[row - 1][column - 1];
}
inline std::uint8_t mapHeight(const Scene& scene, int column, int row)
{
    return scene.heightMap[row - 1][column - 1];
}

// Whether the MarkPlane bit of map column `column`, row `row` is set.
inline bool markBit(const Scene& scene, int column, int row)
{
    return (scene.markPlane[row - 1][(column - 1) / 8] >> ((column - 1) % 8) & 1) != 0;
}

// The scene's random source (scene/random_source.h).
inline void stepRandom(Scene& scene)
{
    stepRandom(scene.randomState);
}
inline std::uint16_t randomInt(Scene& scene, std::uint16_t n)
{
    return randomInt(scene.randomState, n);
}
inline double randomReal(Scene& scene)
{
    return randomReal(scene.randomState);
}
inline void seedFromClock(Scene& scene)
{
    scene.randomState = clockSeed(readClock());
}

// Text at the scene's cursor on its screen (platform.h).
inline void gotoCell(Scene& scene, int column, int row)
{
    gotoCell(scene.cursor, column, row);
}
inline void writeChar(Scene& scene, std::uint8_t code)
{
    writeChar(scene.screen, scene.cursor, code);
}
inline void writeText(Scene& scene, std::string_view text)
{
    writeText(scene.screen, scene.cursor, text);
}
inline void writeInteger(Scene& scene, std::int32_t value, int width)
{
    writeInteger(scene.screen, scene.cursor, value, width);
}
inline void writeReal(Scene& scene, double value, int width, int decimals)
{
    writeReal(scene.screen, scene.cursor, value, width, decimals);
}
inline std::string readLine(Scene& scene, int maxLength)
{
    return readLine(scene.screen, scene.cursor, maxLength);
}

// Enter the graphics mode: the screen becomes colour 0, and a program's
// scene is shown on the display from now on.
inline void setGraphicsMode(Scene& scene)
{
    if (scene.device)
        setGraphicsMode(scene.screen);
    else
        scene.screen.fill(0);
}

// Make `palette` the scene's; a program's scene hands it to the display.
inline void loadPalette(Scene& scene, std::span<const std::uint8_t, PALETTE_BYTES> palette)
{
    std::copy(palette.begin(), palette.end(), scene.palette.begin());
    if (scene.device)
        loadPalette(scene.palette);
}

// ------------------------------------------------- set-up and teardown

// Claim and clear the three grids, testing the largest free block before
// each row (the platform's memory accounting). False on a shortage, with no
// message: the program's entry writes it and ends the run.
bool allocateBuffers(Scene& scene);

// Give every field its default, seeding the random source from the clock and
// drawing the seed and then the grain.
void setDefaults(Scene& scene);

// Give back every block allocateBuffers claimed.
void releaseBuffers(Scene& scene);
