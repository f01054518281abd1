// fuzz_support.cpp -- the scratch directory, byte reader and checks of every fuzz target.
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The working folder, two levels below a folder of this process's own, so
// that a name climbing out with ".." is seen; emptied at every call.
fs::path outer;
fs::path scratch;

// Entries of "/" and of the temporary folder ending in ".RAW" at the start:
// where a name from the root would land.
std::vector<fs::path> rootPictures;

void removeScratch()
{
    std::error_code ignored;
    fs::remove_all(outer, ignored);
}

std::vector<fs::path> picturesIn(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        if (name.ends_with(".RAW"))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<fs::path> allRootPictures()
{
    std::vector<fs::path> found = picturesIn("/");
    const std::vector<fs::path> temporary = picturesIn(fs::temp_directory_path());
    found.insert(found.end(), temporary.begin(), temporary.end());
    return found;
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
        outer = pattern;
        scratch = outer / "a" / "work";
        rootPictures = allRootPictures();
        std::atexit(removeScratch);
    }
    // The program only ever writes into its working directory, so emptying
    // it (and going back into it, in case an input removed it) is enough.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(scratch);
    fs::current_path(scratch);
}

bool nothingLeftTheScratchDirectory()
{
    std::error_code error;
    for (const fs::path& folder : {outer, outer / "a"}) {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path() != outer / "a" && it->path() != scratch)
                return false;
    }
    return !error && allRootPictures() == rootPictures;
}

void quietStandardError()
{
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    if (sink != nullptr)
        stderr = sink;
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
