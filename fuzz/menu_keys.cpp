// menu_keys.cpp -- fuzz target: key scripts through the whole program on the
// headless backend, every command reachable (generation, the three render
// modes by day and night, the light editor, the Filename row, "L", "P").
//
// Input: the keys, one byte per code as readKey returns them, at most
// MAX_KEYS, "/" and ".." included. Properties, checked at every pass by the
// lockstep watcher: one cursor mark on a menu row, every setting in its
// range, no finished render with a pixel in 167..255; at the end every file
// the run left is a picture of exactly 64,000 bytes (no temporary file, no
// partial picture), and nothing was written outside the working directory.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../tests/test_scene.h"
#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "program_watch.h"

namespace fs = std::filesystem;

namespace {

// Keys per input: enough for a map, a render and a trip through the editor
// and the Filename row, few enough that an input runs in well under a second.
constexpr std::size_t MAX_KEYS = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    std::string keys(reinterpret_cast<const char*>(data), std::min(size, MAX_KEYS));
    headlessReset();
    headlessEchoBeeps(false);
    headlessSetKeys(keys);
    const WatchReport report = watchProgram(scene, {});
    fuzzCheck(report.fault.empty(), report.fault.c_str());

    for (const auto& entry : fs::directory_iterator(".")) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        fuzzCheck(entry.is_regular_file() && !entry.is_symlink() && name.ends_with(".RAW") &&
                      entry.file_size() == 64000,
                  "every file left is a whole picture");
    }
    fuzzCheck(nothingLeftTheScratchDirectory(), "no picture name leaves the working directory");
    return 0;
}
