// shading.h -- what both shadings share: the water test, the shadow march
// and the eye distance.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scene/scene.h"

// A point is water when its height is WATER_HEIGHT or its MarkPlane bit is
// set; a height of 0 counts as land.
inline bool isWater(Scene& scene, int column, int row)
{
    return mapHeight(scene, column, row) == WATER_HEIGHT || markBit(scene, column, row);
}

// The height a march probe finds: outside the map there is no ground.
inline int probeHeight(Scene& scene, int column, int row)
{
    return column >= 1 && column <= MAP_COLS && row >= 1 && row <= MAP_ROWS ? mapHeight(scene, column, row)
                                                                            : 0;
}

// The height the slope reads at (column, row): its next column and previous
// row lie off the map for a point in column 512 or row 1, so each coordinate
// is taken to the nearest map point.
inline int slopeHeight(Scene& scene, int column, int row)
{
    return mapHeight(scene, std::clamp(column, 1, int{MAP_COLS}), std::clamp(row, 1, int{MAP_ROWS}));
}

// The day's lightLevel of a point (2..16): 16, less one for every probe along
// the light vector that finds the ground above the ray.
std::uint8_t shadowMarch(Scene& scene, int column, int row);

// The first march step after which a position starting at `start` and moving
// by -step per step lies outside 2..last, where the stop test holds (the
// probe of that step still counts). The position moves one way only, so once
// a step lands inside it stays inside until it leaves for good.
int stepsToLeave(int start, int step, int last);

// The night's distance of a point from the eye: the whole part of the square
// root of dx^2 + dy^2 (taken as at least 1), and at least 100.
std::int32_t eyeDistance(Scene& scene, int column, int row);

// An eye between map points: its column and row in EYE_CELL parts of a cell.
inline constexpr std::int32_t EYE_CELL = 256;
struct EyeSpot {
    std::int32_t x;
    std::int32_t y;
};

// The settings' eye, on its map point.
inline EyeSpot settingsEye(const Scene& scene)
{
    return {scene.settings.eyeX * EYE_CELL, scene.settings.eyeY * EYE_CELL};
}

// eyeDistance from an eye anywhere: the whole part of the real distance, at
// least 100; the same as eyeDistance for an eye on a map point.
std::int32_t eyeDistanceFrom(const EyeSpot& eye, int column, int row);
