// fractal_map.h -- the height map grown by recursive midpoint displacement.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// Clear the map, load the seed into the random state, set the four corners
// and subdivide the whole map, painting a thumbnail pixel per finished square.
// Stops as soon as a key is waiting, leaving the key unread (a scene
// without a device: at its stop request). True when it ran to the end.
bool createMap(Scene& scene);

// Generations walk the squares one by one until one has taken down their
// course, which the later ones follow; after this the next one walks again
// (for tests that compare the two).
void forgetGeneratorCourse(Scene& scene);

// Split the square (x1, y1)-(x2, y2) (columns, rows): its edge midpoints, its
// centre and its four sub-squares, depth first; then its thumbnail pixel.
void subdivideSquare(Scene& scene, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);

// Set the midpoint (xm, ym) of the edge from (xa, ya) to (xb, yb) unless it is
// already set: the mean of the ends plus a displacement scaled by the edge's
// length and the grain, clamped at 1 and folded below 250.
void displaceMidpoint(Scene& scene, std::uint16_t xa, std::uint16_t ya, std::uint16_t xm, std::uint16_t ym,
                      std::uint16_t xb, std::uint16_t yb);
