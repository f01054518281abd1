// key_test.h -- what long operations ask at every step: whether to stop now.
//
// A program's scene stops at a waiting key, which is left unread; a scene
// without a device stops when its stop request is set. Either way the
// operation returns early exactly where the test found the reason.
#pragma once

#include "platform/platform.h"
#include "scene/scene.h"

// The generator's test at every square.
inline bool stopWaiting(Scene& scene)
{
    return scene.device ? keyPressed() : scene.stopRequest.load(std::memory_order_relaxed);
}

// For a stretch that would test `polls` times: true when none of those tests
// would stop it, and then they count as made (platform.h, keyFreeFor).
inline bool stopFreeFor(Scene& scene, std::uint32_t polls)
{
    return scene.device ? keyFreeFor(polls) : !scene.stopRequest.load(std::memory_order_relaxed);
}

// The renderers' test at every map point or column step; off while a
// flight frame is drawn whole.
inline bool renderStopped(Scene& scene)
{
    return !scene.drawWhole && stopWaiting(scene);
}
