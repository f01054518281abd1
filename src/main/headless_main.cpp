// headless_main.cpp -- quarvel-headless: the program with scripted keys and no window.
//
// quarvel-headless [--clock HH:MM:SS.CC] [--keys FILE] [--dump-screen FILE]
//                  [--dump-map FILE] [--memory BYTES] [--no-vga]
#include <cstdio>
#include <string>

#include "main/headless_options.h"
#include "platform/headless/headless.h"
#include "scene/settings.h"
#include "shell/quarvel.h"

namespace {

int usage(const std::string& what)
{
    std::fprintf(stderr, "quarvel-headless: %s\n", what.c_str());
    return HEADLESS_USAGE;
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
    if (options.noVga)
        headlessSetVga(false);
    if (options.clock)
        headlessSetClock(*options.clock);
    if (options.memory)
        headlessSetMemory(*options.memory);

    std::string keys;
    if (readKeyScript(options.keysPath, keys, message) != 0)
        return usage(message);
    headlessSetKeys(keys);
    headlessSetDumps(options.screenPath, options.mapPath,
                     {reinterpret_cast<const std::uint8_t*>(HeightMap.data()), sizeof HeightMap});
    headlessExitWhenKeysRunOut(true);

    const int status = quarvelMain();
    std::string failure;
    if (!headlessWriteDumps(&failure)) {
        std::fprintf(stderr, "quarvel-headless: %s\n", failure.c_str());
        return 1;
    }
    return status;
}
