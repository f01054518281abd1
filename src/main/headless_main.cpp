// headless_main.cpp -- quarvel-headless: the program with scripted keys and no window.
//
// quarvel-headless [OPTIONS] [< KEYS], the options in HELP_TEXT.
#include <cstdio>
#include <string>
#include <string_view>

#include "main/headless_options.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "shell/quarvel.h"

namespace {

// Turns the options into platform settings, runs quarvelMain on one scene, then writes whichever
// dumps were asked for. A bad option, a dump clash or an unreadable key script goes through
// usage() and ends with status 2 before the scene is made. The headless setters take no object, so
// they work on state shared across the process: headlessReset comes before them and the run after.
constexpr std::string_view HELP_TEXT =
    R"(Usage: quarvel-headless [OPTIONS] [< KEYS]
Run Quarvel with no window: the keys come from a key script (one byte per key
code, an extended key as 0 and its scan code), the screen stays in memory, and
the run ends at Quit or with status 3 when the script runs out.

      --keys FILE          read the key script from FILE, not standard input
      --clock HH:MM:SS.CC  the time of day the seed and grain are drawn from
                           (default 00:00:00.00)
      --memory BYTES       the free memory the program finds (default: enough)
      --no-vga             run as on a machine without VGA
      --dump-screen FILE   at the end write the screen (64,000 bytes) and the
                           palette last loaded (768 bytes) to FILE
      --dump-map FILE      at the end write the height map (262,144 bytes)
  -h, --help               show this help and exit
      --version            show the version and exit

Exit status: the program's own (0), 1 a dump could not be written, 2 a bad
option or key file, 3 the key script ran out, 128 + N ended by signal N.
)";

int usage(const std::string& what)
{
    consoleError("quarvel-headless: " + what + ". Try 'quarvel-headless --help'");
    return HEADLESS_USAGE;
}

int printAndExit(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // stdout may be buffered, so a full disk can show up only at the flush; its result picks the
    // status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    protectFiles(true);
    headlessReset();
    HeadlessOptions options;
    std::string message;
    if (parseHeadlessOptions(argc, argv, options, message) != 0)
        return usage(message);
    // Answered before the key script is read, so --help never waits on standard input.
    if (options.help)
        return printAndExit(HELP_TEXT);
    if (options.version)
        return printAndExit("quarvel-headless " QUARVEL_VERSION "\n");
    if (checkDumpFiles(options, message) != 0)
        return usage(message);
    if (options.noVga)
        headlessSetVga(false);
    if (options.clock)
        headlessSetClock(*options.clock);
    // The optional tells --memory 0, which is passed on, from no option at all, which leaves the
    // platform's own figure.
    if (options.memory)
        headlessSetMemory(*options.memory);

    std::string keys;
    if (readKeyScript(options.keysPath, keys, message) != 0)
        return usage(message);
    headlessSetKeys(keys);
    const std::unique_ptr<Scene> scene = makeScene(true);
    // The height map is handed over in place as bytes, so the scene must outlive
    // headlessWriteDumps below. sizeof gives the full length only while heightMap holds its
    // elements inline; with a std::vector it would measure just the handle.
    headlessSetDumps(
        options.screenPath, options.mapPath, scene->screen,
        {reinterpret_cast<const std::uint8_t*>(scene->heightMap.data()), sizeof scene->heightMap});
    headlessExitWhenKeysRunOut(true);

    const int status = quarvelMain(*scene);
    std::string failure;
    // A failed dump replaces the program's own status with 1.
    if (!headlessWriteDumps(&failure)) {
        consoleError("quarvel-headless: " + failure);
        return 1;
    }
    return status;
}
