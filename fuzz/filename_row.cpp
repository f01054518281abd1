// filename_row.cpp -- fuzz target: the Filename row's text through the whole
// program, with the file services failing at a step of the save and any kind
// of entry under the name.
//
// Input: one byte picks the entry standing under "QUARVEL.RAW" (a picture, a
// short or read-only file, a folder, a FIFO, links to a file, a folder, a
// missing place or themselves, nothing), one the step of a save that fails
// (or none) and whether the file system lacks unnamed files, one the keys at
// the waits (retry or give up); the printable bytes of the rest, up to 12,
// are typed on the row. Properties: nothing is written outside the working directory; no
// temporary file is left; every entry keeps its kind (a link stays a link, a
// folder a folder); a regular file afterwards is as it was or a whole
// picture of 64,000 bytes; a name holding '/' changes nothing at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "shell/quarvel.h"

namespace fs = std::filesystem;

namespace {

enum class Entry {
    picture,
    shortFile,
    readOnlyPicture,
    folder,
    fifo,
    linkToPicture,
    linkToFolder,
    linkIntoMissingFolder,
    linkLoop,
    nothing,
    count
};

constexpr std::size_t MAX_TEXT = 12;

std::string describe(const fs::path& path)
{
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status))
        return "link to " + fs::read_symlink(path).string();
    if (fs::is_directory(status))
        return "folder";
    if (fs::is_fifo(status))
        return "fifo";
    if (!fs::is_regular_file(status))
        return "other";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return "file " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
}

// Everything under the working directory, links not followed.
std::map<std::string, std::string> snapshot()
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it)
        entries[it->path().lexically_relative(".").string()] = describe(it->path());
    return entries;
}

void writeFile(const char* name, std::size_t size)
{
    std::ofstream out(name, std::ios::binary);
    const std::string bytes(size, '\x07');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void arrange(Entry entry)
{
    switch (entry) {
        case Entry::picture:
            writeFile("QUARVEL.RAW", 64000);
            break;
        case Entry::shortFile:
            writeFile("QUARVEL.RAW", 100);
            break;
        case Entry::readOnlyPicture:
            writeFile("QUARVEL.RAW", 64000);
            chmod("QUARVEL.RAW", 0444);
            break;
        case Entry::folder:
            fs::create_directory("QUARVEL.RAW");
            break;
        case Entry::fifo:
            mkfifo("QUARVEL.RAW", 0644);
            break;
        case Entry::linkToPicture:
            fs::create_directory("pics");
            writeFile("pics/real.raw", 64000);
            fs::create_symlink("pics/real.raw", "QUARVEL.RAW");
            break;
        case Entry::linkToFolder:
            fs::create_directory("pics");
            fs::create_symlink("pics", "QUARVEL.RAW");
            break;
        case Entry::linkIntoMissingFolder:
            fs::create_symlink("missing/x.raw", "QUARVEL.RAW");
            break;
        case Entry::linkLoop:
            fs::create_symlink("QUARVEL.RAW", "QUARVEL.RAW");
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    FuzzBytes bytes{{data, size}};
    const auto entry = static_cast<Entry>(takeByte(bytes) % static_cast<int>(Entry::count));
    const std::uint8_t faultByte = takeByte(bytes);
    const int step = faultByte % (static_cast<int>(SaveStep::count) + 1);  // the last: none
    const bool named = faultByte & 0x80;
    const std::uint8_t waits = takeByte(bytes);
    const auto rest = takeRest(bytes);
    // Printable characters only, as the line input takes them (and so no
    // Enter, Esc or Backspace inside the text).
    std::string text;
    for (const std::uint8_t byte : rest)
        if (byte >= 32 && byte <= 126 && text.size() < MAX_TEXT)
            text += static_cast<char>(byte);

    arrange(entry);
    const auto before = snapshot();

    clearStepFaults();
    if (named)
        injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
    if (step < static_cast<int>(SaveStep::count))
        injectStepFault(static_cast<SaveStep>(step), StepFault::fail, EIO);

    // Down to the Filename row (row 13), the text, Enter; at the waits a
    // retry ("x") or Esc, as the input says; then Quit.
    std::string keys(11 * 2, '\0');
    for (std::size_t i = 1; i < keys.size(); i += 2)
        keys[i] = 80;  // Down
    keys += "\r" + text + "\r";
    for (int bit = 0; bit < 3; ++bit)
        keys += (waits >> bit & 1) ? "x" : "\x1b";
    keys += "\x1b\x1b";
    headlessReset();
    headlessEchoBeeps(false);
    headlessSetKeys(keys);
    quarvelMain(*makeScene(true));
    clearStepFaults();

    fuzzCheck(nothingLeftTheScratchDirectory(), "nothing is written outside the working directory");
    const auto after = snapshot();
    if (text.substr(0, 8).find('/') != std::string::npos)
        fuzzCheck(after == before, "a name holding '/' changes nothing");
    for (const auto& [name, what] : after) {
        fuzzCheck(!name.starts_with(".quarvel-save-") && name.find("/.quarvel-save-") == std::string::npos,
                  "no temporary file is left");
        const auto earlier = before.find(name);
        if (earlier == before.end()) {
            fuzzCheck(what.starts_with("file 64000 "), "a new entry is a whole picture");
            continue;
        }
        if (earlier->second == what)
            continue;
        fuzzCheck(what.starts_with("file 64000 "), "a changed entry is a whole picture");
        fuzzCheck(earlier->second.starts_with("file ") || earlier->second == "fifo",
                  "only files (and a FIFO) are replaced: links and folders keep their kind");
    }
    for (const auto& [name, what] : before)
        fuzzCheck(after.contains(name), "nothing is removed");
    return 0;
}
