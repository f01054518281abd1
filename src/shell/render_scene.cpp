// render_scene.cpp -- draw, then save.
#include "shell/render_scene.h"

#include "picture/picture_file.h"
#include "render/perspective.h"
#include "render/quick_view.h"

// Draws before saving, and && skips savePicture when the drawing returns false.
bool renderQuickView(Scene& scene)
{
    return drawQuickView(scene) && savePicture(scene);
}

bool renderPerspective(Scene& scene)
{
    // A false result does not tell which step failed.
    return drawPerspective(scene) && savePicture(scene);
}
