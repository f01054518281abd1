// picture_load.cpp -- fuzz target: loading a picture from whatever the
// working directory holds under its name.
//
// Input: one byte picks the kind of entry and the spelling of its name, one
// or two give the key pressed at the viewer, three give the file's length;
// the rest of the bytes, repeated, fill it. Properties: a regular file of at
// least 64,000 bytes is shown (its first 64,000 bytes, under the render
// palette) until the key, which is taken whole; anything else beeps once,
// takes no key and never blocks; the panel comes back; nothing on disk
// changes; pictureExists agrees with what the file system holds.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/test_scene.h"
#include "fuzz_support.h"
#include "picture/picture_file.h"
#include "platform/headless/headless.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/control_panel.h"

namespace fs = std::filesystem;

namespace {

// The kinds of entry that may stand under the picture's name.
enum class Entry { file, linkToFile, directory, fifo, linkLoop, danglingLink, missing, count };

// Spellings of the picture's name; all denote the picture of "QUARVEL".
constexpr const char* SPELLINGS[] = {"QUARVEL.RAW", "quarvel.raw", "Quarvel.Raw", "QUARVEL.raw"};

constexpr int LONGEST_FILE = 70000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    FuzzBytes bytes{{data, size}};
    const std::uint8_t shape = takeByte(bytes);
    const auto entry = static_cast<Entry>(shape % static_cast<int>(Entry::count));
    const std::string name = SPELLINGS[shape / static_cast<int>(Entry::count) % std::size(SPELLINGS)];
    std::string key(1, static_cast<char>(takeByte(bytes)));
    if (key[0] == KEY_EXTENDED)
        key += static_cast<char>(takeByte(bytes));
    const int length = (takeWord(bytes) | (takeByte(bytes) & 1) << 16) % (LONGEST_FILE + 1);
    const auto fill = takeRest(bytes);
    std::vector<std::uint8_t> contents(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < contents.size() && !fill.empty(); ++i)
        contents[i] = fill[i % fill.size()];

    const std::string target = entry == Entry::linkToFile ? "elsewhere" : name;
    if (entry == Entry::file || entry == Entry::linkToFile) {
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(contents.data()),
                  static_cast<std::streamsize>(contents.size()));
    }
    if (entry == Entry::linkToFile)
        fs::create_symlink(target, name);
    if (entry == Entry::directory)
        fs::create_directory(name);
    if (entry == Entry::fifo)
        fuzzCheck(mkfifo(name.c_str(), 0644) == 0, "mkfifo");
    if (entry == Entry::linkLoop)
        fs::create_symlink(name, name);
    if (entry == Entry::danglingLink)
        fs::create_symlink("nowhere", name);

    headlessReset();
    // Tens of thousands of beeps a second would flood the fuzzer's output.
    headlessEchoBeeps(false);
    setDefaults(scene);
    const bool regular = entry == Entry::file || entry == Entry::linkToFile;
    const bool shown = regular && length >= SCREEN_BYTES;
    fuzzCheck(pictureExists("QUARVEL") == regular, "pictureExists agrees with the entry");

    headlessSetKeys(key + "z");
    const auto renderPalette = buildRenderPalette(paletteKind);
    int waits = 0;
    headlessLockstep(true);
    std::thread program([] {
        loadPicture(scene);
        headlessProgramFinished();
    });
    while (headlessAwaitPause() != HeadlessPause::finished) {
        ++waits;
        fuzzCheck(std::equal(scene.screen.begin(), scene.screen.end(), contents.begin()),
                  "the viewer shows the file's first 64,000 bytes");
        fuzzCheck(scene.palette == renderPalette, "the viewer uses the render palette");
        headlessResume();
    }
    program.join();
    headlessLockstep(false);

    fuzzCheck(waits == (shown ? 1 : 0), "only a whole picture waits for a key");
    fuzzCheck(headlessBeepCount() == (shown ? 0 : 1), "anything but a whole picture beeps once");
    fuzzCheck(headlessKeysLeft() == (shown ? 1u : key.size() + 1), "the viewer takes exactly one whole key");
    fuzzCheck(!regular || fs::file_size(target) == contents.size(), "the file is left as it was");
    return 0;
}
