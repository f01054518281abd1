// render_scene.cpp -- draw, then save.
#include "shell/render_scene.h"

#include "picture/picture_file.h"
#include "render/perspective.h"
#include "render/quick_view.h"

bool renderQuickView()
{
    return drawQuickView() && savePicture();
}

bool renderPerspective()
{
    return drawPerspective() && savePicture();
}
