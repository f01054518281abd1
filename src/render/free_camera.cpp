// free_camera.cpp -- the camera's turn, walk, horizon, scale and sky colours.
#include "render/free_camera.h"

#include <algorithm>
#include <cmath>

Camera cameraOf(const SceneSettingsRecord& settings)
{
    return {settings.eyeX * CAMERA_CELL, settings.eyeY * CAMERA_CELL, settings.eyeLevel * CAMERA_CELL, 0};
}

std::int32_t wrapHeading(std::int64_t heading)
{
    const std::int64_t wrapped = heading % HEADING_TURN;
    return static_cast<std::int32_t>(wrapped < 0 ? wrapped + HEADING_TURN : wrapped);
}

std::int32_t headingOfDegrees(double degrees)
{
    const double units = std::floor(std::fmod(degrees, 360.0) * (HEADING_TURN / 360.0) + 0.5);
    return wrapHeading(static_cast<std::int64_t>(units));
}

namespace {

constexpr std::int32_t QUARTER = HEADING_TURN / 4;
constexpr std::int32_t EIGHTH = HEADING_TURN / 8;

// sin and cos of 0 <= a <= pi / 4 by their series, in plain arithmetic, so
// that every machine rounds alike.
void octantSinCos(double a, double& s, double& c)
{
    const double a2 = a * a;
    double term = a;
    s = 0.0;
    for (int k = 1; k <= 21; k += 2) {
        s += term;
        term = -term * a2 / ((k + 1) * (k + 2));
    }
    term = 1.0;
    c = 0.0;
    for (int k = 0; k <= 20; k += 2) {
        c += term;
        term = -term * a2 / ((k + 1) * (k + 2));
    }
}

std::int64_t toTurnUnit(double v)
{
    return static_cast<std::int64_t>(std::floor(v * static_cast<double>(TURN_UNIT) + 0.5));
}

}  // namespace

ViewTurn viewTurn(std::int32_t heading)
{
    heading = wrapHeading(heading);
    const std::int32_t quarter = heading / QUARTER;
    std::int32_t within = heading % QUARTER;  // 0..QUARTER - 1
    // Past the octant the roles of sine and cosine trade.
    const bool mirrored = within > EIGHTH;
    if (mirrored)
        within = QUARTER - within;
    constexpr double PI = 3.14159265358979323846;
    double s = 0.0;
    double c = 1.0;
    octantSinCos(within * (PI / (2.0 * QUARTER)), s, c);
    std::int64_t sinQ = toTurnUnit(mirrored ? c : s);
    std::int64_t cosQ = toTurnUnit(mirrored ? s : c);
    // Each quarter turn maps (cos, sin) to (-sin, cos).
    for (int q = 0; q < quarter; ++q) {
        const std::int64_t cosNext = -sinQ;
        sinQ = cosQ;
        cosQ = cosNext;
    }
    return {cosQ, sinQ};
}

MapWalk mapWalkOf(std::int32_t heading)
{
    // Quarter 0 holds the headings within an eighth of a turn of 0, both
    // ends included.
    switch (((wrapHeading(heading) + EIGHTH - 1) / QUARTER) % 4) {
        case 0:  // towards increasing rows; the screen's right is increasing columns
            return {true, true, false};
        case 1:  // towards increasing columns; right is decreasing rows
            return {false, true, true};
        case 2:  // towards decreasing rows; right is decreasing columns
            return {true, false, true};
        default:  // towards decreasing columns; right is increasing rows
            return {false, false, false};
    }
}

std::int32_t freeHorizonRow(const Camera& camera, const ViewTurn& turn)
{
    std::int64_t farthest = VIEW_CELL;
    for (const std::int32_t column : {2, MAP_COLS - 1})
        for (const std::int32_t row : {1, MAP_ROWS - 2})
            farthest = std::max(farthest, viewOf(camera, turn, column, row).forward);
    return 100 - viewDivide((0 - std::int64_t{camera.level}) * TURN_UNIT * 80, farthest);
}

std::int32_t freeQuickViewScale(const Camera& camera)
{
    // (640 * (MAP_ROWS + eyeY) + MAP_COLS) div (2 * MAP_COLS), eyeY in cells.
    const std::int64_t eyeRows = std::int64_t{MAP_ROWS} * CAMERA_CELL + camera.y;
    return static_cast<std::int32_t>((640 * eyeRows + std::int64_t{MAP_COLS} * CAMERA_CELL) /
                                     (2 * std::int64_t{MAP_COLS} * CAMERA_CELL));
}

namespace {

// The top-left colour by the light's part across the screen, -2..2, between
// the entries of -2, -1, 0, 1 and 2 in proportion.
double skyTopLeft(double across)
{
    constexpr double TABLE[5] = {5, 10, 15, 20, 20};
    const double at = std::clamp(across, -2.0, 2.0) + 2.0;
    const int i = std::min(static_cast<int>(at), 3);
    return TABLE[i] + (TABLE[i + 1] - TABLE[i]) * (at - i);
}

std::int32_t nearest(double v)
{
    return static_cast<std::int32_t>(std::floor(v + 0.5));
}

}  // namespace

SkyCorners freeSkyCorners(const SceneSettingsRecord& settings, const ViewTurn& turn)
{
    constexpr double BRIGHT = 32;
    const double unit = static_cast<double>(TURN_UNIT);
    const double across = static_cast<double>(settings.lightX * turn.cos - settings.lightY * turn.sin) / unit;
    const double along = static_cast<double>(settings.lightX * turn.sin + settings.lightY * turn.cos) / unit;
    const double a = skyTopLeft(across);
    const double b = skyTopLeft(-across);
    // The pairs trade places for a light part of -1 along the view, and in
    // proportion between -2 and 0.
    const double trade = std::max(0.0, 1.0 - std::abs(along + 1.0));
    return {nearest(a + (BRIGHT - a) * trade), nearest(b + (BRIGHT - b) * trade),
            nearest(BRIGHT + (a - BRIGHT) * trade), nearest(BRIGHT + (b - BRIGHT) * trade)};
}
