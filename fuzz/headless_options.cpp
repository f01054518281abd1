// headless_options.cpp -- fuzz target: quarvel-headless's command line and
// the reading of its key file.
//
// Input: one byte picks what stands under the key file's name (a file, a
// folder, a FIFO, nothing, a device); then the words of a command line
// separated by NUL bytes (options often taken from the program's own list),
// up to a byte 0xFF; the rest is the key file's contents. Properties: the
// options parse or are a usage error of one line; a value is never an option;
// a plain file is read back byte for byte, a device (/dev/null) as no keys;
// anything else but a file, a pipe or a device is a usage error of one line.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "main/headless_options.h"

namespace fs = std::filesystem;

namespace {

const char* const WORDS[] = {"--clock", "--keys", "--dump-screen", "--dump-map", "--memory", "--no-vga",
                             "00:00:00.00", "23:59:59.99", "keys", "-", "--", "18446744073709551615",
                             "18446744073709551616", " 1:00:00.00"};

enum class KeyEntry { file, folder, fifo, nothing, device, count };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    FuzzBytes bytes{{data, size}};
    const auto entry = static_cast<KeyEntry>(takeByte(bytes) % static_cast<int>(KeyEntry::count));
    std::vector<std::string> words{"quarvel-headless"};
    std::string word;
    std::size_t i = bytes.next;
    for (; i < size && data[i] != 0xFF; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else if (data[i] == 1 && i + 1 < size) {
            word += WORDS[data[++i] % std::size(WORDS)];
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty())
        words.push_back(word);
    const std::string contents(reinterpret_cast<const char*>(data) + std::min(i + 1, size),
                               size - std::min(i + 1, size));

    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    HeadlessOptions options;
    std::string message;
    const int status = parseHeadlessOptions(static_cast<int>(argv.size()), argv.data(), options, message);
    fuzzCheck(status == 0 || (status == HEADLESS_USAGE && !message.empty() &&
                              message.find('\n') == std::string::npos),
              "the options parse or are a one-line usage error");
    if (status == 0) {
        for (const std::string* value : {&options.screenPath, &options.mapPath})
            fuzzCheck(!value->starts_with("--"), "a value is never an option");
        const bool screenGiven = std::find(words.begin(), words.end(), "--dump-screen") != words.end();
        fuzzCheck(!screenGiven || options.help || options.version || !options.screenPath.empty(),
                  "a dump has a name");
        fuzzCheck(!options.keysPath || !options.keysPath->starts_with("--"), "a value is never an option");
    }

    // The key file under the fixed name "keys".
    switch (entry) {
        case KeyEntry::file: {
            std::ofstream out("keys", std::ios::binary);
            out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
            break;
        }
        case KeyEntry::folder: fs::create_directory("keys"); break;
        case KeyEntry::fifo: mkfifo("keys", 0600); break;
        case KeyEntry::device: fs::create_symlink("/dev/null", "keys"); break;
        default: break;
    }
    if (entry == KeyEntry::fifo)
        return 0;  // a FIFO waits for a writer; the tests feed one
    std::string keys;
    const int read = readKeyScript(std::string("keys"), keys, message);
    if (entry == KeyEntry::file) {
        fuzzCheck(read == 0 && keys == contents, "a plain file is read back byte for byte");
    } else if (entry == KeyEntry::device) {
        fuzzCheck(read == 0 && keys.empty(), "/dev/null is read as no keys");
    } else {
        fuzzCheck(read == HEADLESS_USAGE && message.find('\n') == std::string::npos,
                  "anything but a file, a pipe or a device is a one-line usage error");
    }
    return 0;
}
