// edge_table.cpp -- the depth buffer's clearing and the edge table's reset;
// the point recording is inline in the header.
#include "render/edge_table.h"

void clearDepthBuffer(Scene& scene)
{
    for (auto& row : scene.depthBuffer)
        row.fill(DEPTH_FAR);
}

void resetEdgeTable(EdgeTable& table)
{
    table.topRow = 400;
    table.bottomRow = 0;
    table.leftX.fill(EDGE_EMPTY);
    table.rightX.fill(0);
}
