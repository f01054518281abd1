// program_watch.h -- run the whole program in lockstep and check it at every
// wait: after each pass of a menu loop the one cursor mark and every setting
// in its range, and each finished render free of the unused red colours.
// The key soak and the menu fuzz target watch the program this way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless/headless.h"
#include "scene/scene.h"

// The first setting outside the range the panel can give it, or null when
// every one lies in its range.
const char* settingOutOfRange(Scene& scene);

// Whether no pixel of the screen lies in the render palette's unused red
// range (167..255), where no renderer draws.
bool screenFreeOfRed(Scene& scene);

// Where the cursor mark (character 175) stands on the screen: the menu's in
// column 17 of rows 2..20, the light editor's in column 19 of rows 10..12.
struct MarkPosition {
    int column = 0;  // 17 or 19; 0 when the screen does not show exactly one mark
    int row = 0;
};

MarkPosition findMark(Scene& scene);

// What a watched run saw.
struct WatchReport {
    std::uint64_t passes = 0;   // passes of the menu loops (waits in idle)
    std::uint64_t waits = 0;    // waits in readKey: holds, the viewer, failed saves, line input
    std::uint64_t renders = 0;  // renders that completed, seen at the hold on their picture
    std::string fault;          // the first property that failed; empty when all held
};

// Run quarvelMain on a thread of its own in lockstep and check it at every
// pause; `atPause` (may be empty) is called after the checks with the kind of
// pause, and may feed keys or inject one. The program runs to its end; the
// report says what failed first, if anything.
WatchReport watchProgram(Scene& scene, const std::function<void(HeadlessPause)>& atPause);
