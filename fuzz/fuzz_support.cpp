// fuzz_support.cpp -- the scratch directory, byte reader and checks of every fuzz target.
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
