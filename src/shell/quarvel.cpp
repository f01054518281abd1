// quarvel.cpp -- the run from the console lines to the exit.
#include "shell/quarvel.h"

#include <string>

#include "platform/platform.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "shell/menu_loop.h"

namespace {

constexpr std::string_view versionMajor = "1";
constexpr std::string_view versionMinor = "1";

std::string versionText()
{
    return std::string{versionMajor} + "." + std::string{versionMinor};
}

}  // namespace

int quarvelMain(Scene& scene)
{
    consoleLine("Quarvel v" + versionText());
    consoleLine("Loading...");
    if (!detectVga()) {
        consoleLine("Sorry, you will need a VGA compatable card and monitor to run Quarvel.");
        return 0;
    }
    // A shortage ends the run in text mode; the blocks already claimed go
    // back with the process.
    if (!allocateBuffers(scene)) {
        consoleLine("You will need more base memory to use Quarvel");
        return 0;
    }
    setDefaults(scene);
    drawControlPanel(scene);
    menuLoop(scene);
    releaseBuffers(scene);
    restoreTextMode();
    consoleLine("Thanks for using QUARVEL  v" + versionText() + " - Fractal landscape generator.");
    return 0;
}
