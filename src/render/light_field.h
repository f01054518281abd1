// light_field.h -- the day's lightLevel of every map point, worked out once
// per render for the map and light vector as they stand.
//
// The shadow march of a point depends only on the heights and the light
// vector, never on the noise draws, so a render may compute all of them
// before it draws anything and look them up in its own order.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// The scene's lightField holds per map point, [row - 1][column - 1] like the
// HeightMap, what shadowMarch(column, row) gives for the current map and
// light vector, once prepareLightField ran.

// Make ready the marches of the map rows firstRow..lastRow (1-based,
// inclusive) for the current map and light vector; marchLightRow then fills
// any stretch of those rows.
void prepareLightMarches(Scene& scene, int firstRow, int lastRow);

// Fill LightField for columns firstColumn..lastColumn of a row made ready;
// the rest of the row may be filled too.
void marchLightRow(Scene& scene, int row, int firstColumn, int lastColumn);

// Both, for the whole of rows firstRow..lastRow; other rows are left as they
// are.
void prepareLightField(Scene& scene, int firstRow, int lastRow);

inline std::uint8_t fieldLightLevel(const Scene& scene, int column, int row)
{
    return scene.lightField[row - 1][column - 1];
}
