// free_camera.h -- an eye anywhere over the map, between map points and
// levels, looking along any heading, for the three render modes.
//
// Positions and levels are fixed point and headings whole hundredths of a
// degree, so a camera on a map point at heading 0 works out the same whole
// numbers as the renders along the rows: the view's cosine is exactly 1 and
// its sine exactly 0 there, every projection is a quotient of two exact
// integers truncated toward zero, and a quotient in which both sides carry
// the same factor truncates as the plain one does.
#pragma once

#include <cstdint>

#include "render/shading.h"
#include "scene/scene.h"

inline constexpr std::int32_t CAMERA_CELL = EYE_CELL;  // position and level units per cell and level
inline constexpr std::int32_t HEADING_TURN = 36000;    // heading units per full turn
inline constexpr std::int64_t TURN_UNIT = 1 << 20;     // the view's cosine and sine, fixed point
// The product of both: view coordinates' units per map cell.
inline constexpr std::int64_t VIEW_CELL = CAMERA_CELL * TURN_UNIT;

struct Camera {
    std::int32_t x;        // eye column, CAMERA_CELL per cell
    std::int32_t y;        // eye row
    std::int32_t level;    // eye level, in the heights' units
    std::int32_t heading;  // 0 looks towards increasing rows, 9000 towards increasing columns
};

// A position or level to the nearest whole cell or level, as the panel
// takes it (halves up; the eye's bounds are positive).
inline std::int16_t nearestWhole(std::int32_t units)
{
    return static_cast<std::int16_t>((units + CAMERA_CELL / 2) / CAMERA_CELL);
}

// The settings' eye, looking along the rows.
Camera cameraOf(const SceneSettingsRecord& settings);

// heading brought into 0..HEADING_TURN - 1.
std::int32_t wrapHeading(std::int64_t heading);

// Degrees to heading units, to the nearest.
std::int32_t headingOfDegrees(double degrees);

struct ViewTurn {
    std::int64_t cos;  // TURN_UNIT is 1
    std::int64_t sin;
};

// The cosine and sine of a heading, rounded to TURN_UNIT, the same on every
// machine (no library trigonometry); exact at the four quarter turns.
ViewTurn viewTurn(std::int32_t heading);

// A map point in the view: across to the right of the view's centre line,
// forward along it, VIEW_CELL per cell.
struct ViewPoint {
    std::int64_t across;
    std::int64_t forward;
};

inline ViewPoint viewOf(const Camera& camera, const ViewTurn& turn, std::int32_t column, std::int32_t row)
{
    const std::int64_t dc = std::int64_t{column} * CAMERA_CELL - camera.x;
    const std::int64_t dr = std::int64_t{row} * CAMERA_CELL - camera.y;
    return {dc * turn.cos - dr * turn.sin, dc * turn.sin + dr * turn.cos};
}

// n div d truncated toward zero for |n| and |d| below 2^53: a correctly
// rounded quotient of two exact integers of that size never reaches a whole
// number the exact one does not.
inline std::int32_t viewDivide(std::int64_t n, std::int64_t d)
{
    return static_cast<std::int32_t>(static_cast<double>(n) / static_cast<double>(d));
}

// The perspective's screen point of a map point of height h seen at v (v
// ahead of the eye): X = across * 310 div forward + 160, Y = 100 - (h -
// level) * 80 div forward.
struct ViewScreenPoint {
    std::int32_t x;
    std::int32_t y;
};
inline ViewScreenPoint projectView(const Camera& camera, const ViewPoint& v, std::int32_t h)
{
    return {viewDivide(v.across * 310, v.forward) + 160,
            100 - viewDivide((h * std::int64_t{CAMERA_CELL} - camera.level) * TURN_UNIT * 80, v.forward)};
}

// Which way the renders walk the map for a heading: far to near along the
// axis nearest the view direction, then left to right across the screen.
struct MapWalk {
    bool outerRows;        // the outer loop steps through rows (else columns)
    bool outerDescending;  // far to near is towards smaller coordinates
    bool innerDescending;  // left to right is towards smaller coordinates
};
MapWalk mapWalkOf(std::int32_t heading);

// The screen row onto which height 0 of the farthest corner of the drawn map
// (columns 2..MAP_COLS - 1, rows 1..MAP_ROWS - 2) projects; horizonRow at
// heading 0.
std::int32_t freeHorizonRow(const Camera& camera, const ViewTurn& turn);

// The quick view's scale from the eye's row: quickViewScale for a row
// between map rows.
std::int32_t freeQuickViewScale(const Camera& camera);

// The day sky's corner colours: the table of the view along the rows,
// taken at the light vector as the screen sees it (its part across the
// screen for the top pair, its part along the view for the trade of places),
// between the table's entries in proportion and rounded.
struct SkyCorners {
    std::int32_t topLeft;
    std::int32_t topRight;
    std::int32_t bottomLeft;
    std::int32_t bottomRight;
};
SkyCorners freeSkyCorners(const SceneSettingsRecord& settings, const ViewTurn& turn);

// Draw the picture from the camera in the settings' render mode into screen
// memory, as drawQuickView or drawPerspective does; a waiting key ends it.
bool drawFreeQuickView(Scene& scene, const Camera& camera);
bool drawFreePerspective(Scene& scene, const Camera& camera);
