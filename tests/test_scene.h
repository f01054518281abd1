// test_scene.h -- the scene the in-process tests work on: one per test
// program, on the headless device, as a program holds one. Tests that need
// scenes of their own make them with makeScene.
#pragma once

#include <memory>

#include "scene/scene.h"

inline Scene& testScene()
{
    static const std::unique_ptr<Scene> scene = makeScene(true);
    return *scene;
}

inline Scene& scene = testScene();
