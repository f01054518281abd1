// render_scene.h -- a render as the user asks for it: the picture drawn, then
// saved. The shell joins the renderers and the picture file, so neither
// needs the other.
#pragma once

#include "scene/scene.h"

// drawQuickView, then save the picture file when it completed. Returns true
// when the picture was completed and saved.
bool renderQuickView(Scene& scene);

// drawPerspective, then save the picture file when it completed. Returns true
// when the picture was completed and saved.
bool renderPerspective(Scene& scene);
