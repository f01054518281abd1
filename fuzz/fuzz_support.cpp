// fuzz_support.cpp -- the scratch directory, byte reader and checks of the fuzz targets.
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "render/render_palette.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {

// The folder made at the first call; every later call empties it again.
fs::path scratch;

void removeScratch()
{
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace

void enterScratchDirectory()
{
    if (scratch.empty()) {
        std::string pattern = (fs::temp_directory_path() / "quarvel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch = pattern;
        std::atexit(removeScratch);
    }
    // The program only ever writes into its working directory, so emptying
    // it (and going back into it, in case an input removed it) is enough.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(scratch);
    fs::current_path(scratch);
}

void fuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

std::uint8_t takeByte(FuzzBytes& bytes)
{
    return bytes.next < bytes.data.size() ? bytes.data[bytes.next++] : 0;
}

std::uint16_t takeWord(FuzzBytes& bytes)
{
    const std::uint16_t low = takeByte(bytes);
    return static_cast<std::uint16_t>(low | takeByte(bytes) << 8);
}

int takeInRange(FuzzBytes& bytes, int first, int last)
{
    const int span = last - first + 1;
    const int value = span <= 256 ? takeByte(bytes) : takeWord(bytes);
    return first + value % span;
}

std::span<const std::uint8_t> takeRest(FuzzBytes& bytes)
{
    const std::size_t from = std::min(bytes.next, bytes.data.size());
    bytes.next = bytes.data.size();
    return bytes.data.subspan(from);
}

bool settingsInRange()
{
    const SceneSettingsRecord& s = SceneSettings;
    return s.seed >= 0 && s.seed <= 65534 && s.fileName.size() <= 8 && s.heightDivisor == 2 &&
           s.jitter <= 15 && s.halfJitter == 1 && s.lightElevation >= 1 && s.lightElevation <= 3 &&
           s.lightX >= -2 && s.lightX <= 2 && s.lightY >= -2 && s.lightY <= 2 && s.eyeX >= 5 &&
           s.eyeX <= 507 && s.eyeY >= 5 && s.eyeY <= 507 && s.eyeLevel >= 5 && s.eyeLevel <= 300 &&
           !(s.fullDetail && !s.detailedRender) && !s.overwriteHeights && s.angle == 0 &&
           s.starCount == 350 && s.grain >= 0.0 && s.grain < 10.0 &&
           (s.interactiveGrain || (s.grain >= 0.5 && s.grain < 3.5));
}

bool screenFreeOfRed()
{
    return std::none_of(screenMemory.begin(), screenMemory.end(),
                        [](std::uint8_t colour) { return colour >= RED_RANGE[0]; });
}
