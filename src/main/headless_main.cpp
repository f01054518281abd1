// headless_main.cpp -- quarvel-headless: the program with scripted keys and no window.
//
// quarvel-headless [OPTIONS] [< KEYS], the options in HELP_TEXT.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/typist.h"
#include "scene/settings.h"
#include "shell/quarvel.h"

namespace {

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

Exit status: the program's own (0), 2 a bad option, 3 the key script ran out.
)";

int usage(const std::string& what)
{
    std::fprintf(stderr, "quarvel-headless: %s. Try 'quarvel-headless --help'\n",
                 what.c_str());
    return 2;
}

int printAndExit(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool parseBytes(const std::string& text, std::size_t& bytes)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    bytes = static_cast<std::size_t>(value);
    return errno == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    headlessReset();
    std::string keysPath, screenPath, mapPath;
    bool keysFromFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            return printAndExit(HELP_TEXT);
        } else if (option == "--version") {
            return printAndExit("quarvel-headless " QUARVEL_VERSION "\n");
        } else if (option == "--no-vga") {
            headlessSetVga(false);
        } else if (option == "--clock" || option == "--keys" || option == "--dump-screen" ||
                   option == "--dump-map" || option == "--memory") {
            if (!hasValue)
                return usage(option + " needs a value");
            const std::string value = argv[++i];
            if (option == "--clock") {
                ClockTime time{};
                if (!parseClock(value, time))
                    return usage("--clock wants HH:MM:SS.CC, not '" + value + "'");
                headlessSetClock(time);
            } else if (option == "--memory") {
                std::size_t bytes = 0;
                if (!parseBytes(value, bytes))
                    return usage("--memory wants a number of bytes, not '" + value + "'");
                headlessSetMemory(bytes);
            } else if (option == "--keys") {
                keysPath = value;
                keysFromFile = true;
            } else if (option == "--dump-screen") {
                screenPath = value;
            } else {
                mapPath = value;
            }
        } else {
            return usage("unknown option '" + option + "'");
        }
    }

    std::string keys;
    if (keysFromFile) {
        std::ifstream file(keysPath, std::ios::binary);
        if (!file)
            return usage("cannot read the key file '" + keysPath + "'");
        keys.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
            return usage("cannot read the key file '" + keysPath + "'");
    } else {
        keys.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    headlessSetKeys(keys);
    headlessSetDumps(screenPath, mapPath,
                     {reinterpret_cast<const std::uint8_t*>(HeightMap.data()), sizeof HeightMap});
    headlessExitWhenKeysRunOut(true);

    const int status = quarvelMain();
    if (!headlessWriteDumps())
        std::fprintf(stderr, "quarvel-headless: cannot write a dump\n");
    return status;
}
