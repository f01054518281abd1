// sdl_settings.cpp -- the desktop window's remembered settings: its size,
// fullscreen, aspect and filter, kept in a small text file between runs.
//
// The file is a few "name value" lines. Anything not understood makes the
// whole file count as damaged: it is ignored (the caller says so) and
// replaced whole at the next change, never patched.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// The file names its own folder and name below the configuration home.
constexpr std::string_view FOLDER = "/quarvel";
constexpr std::string_view FILE_NAME = "/settings";
// A settings file is a few dozen bytes; anything this large is not one.
constexpr std::size_t LARGEST_FILE = 4096;
// A remembered window smaller than the window may be, or beyond this, is
// not believed.
constexpr int SMALLEST_WIDTH = 320;
constexpr int SMALLEST_HEIGHT = 240;
constexpr int LARGEST_SIDE = 16384;

bool readSide(std::string_view word, int smallest, int& side)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), side);
    return error == std::errc{} && end == word.data() + word.size() && side >= smallest &&
           side <= LARGEST_SIDE;
}

// One "name value" line into `settings`; false when it is not understood.
bool readLine(std::string_view line, RememberedSettings& settings)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string name{line.substr(0, space)};
    const std::string value{line.substr(space + 1)};
    std::vector<std::string> rejected;
    if (name == "window") {
        const auto by = value.find('x');
        return by != std::string::npos &&
               readSide(std::string_view(value).substr(0, by), SMALLEST_WIDTH, settings.window.x) &&
               readSide(std::string_view(value).substr(by + 1), SMALLEST_HEIGHT, settings.window.y);
    }
    if (name == "aspect")
        settings.options = readDisplayOptions(settings.options, value.c_str(), nullptr, nullptr, rejected);
    else if (name == "filter")
        settings.options = readDisplayOptions(settings.options, nullptr, value.c_str(), nullptr, rejected);
    else if (name == "fullscreen")
        settings.options = readDisplayOptions(settings.options, nullptr, nullptr, value.c_str(), rejected);
    else
        return false;
    return rejected.empty() && !value.empty();
}

// Make the folders of `path` that are missing, private to the user as
// configuration folders are.
int makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return FILE_OK;
}

}  // namespace

std::string settingsPath(const char* configHome, const char* home)
{
    std::string base;
    if (configHome != nullptr && configHome[0] == '/')
        base = configHome;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return {};
    return base + std::string(FOLDER) + std::string(FILE_NAME);
}

bool parseSettings(std::string_view text, RememberedSettings& settings)
{
    RememberedSettings read = settings;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line[0] != '#' && !readLine(line, read))
            return false;
    }
    settings = read;
    return true;
}

std::string formatSettings(const RememberedSettings& settings)
{
    std::string text = "# The quarvel window as last left; rewritten by quarvel when it changes.\n";
    if (settings.window.x > 0 && settings.window.y > 0)
        text +=
            "window " + std::to_string(settings.window.x) + "x" + std::to_string(settings.window.y) + "\n";
    text += std::string("fullscreen ") + (settings.options.fullscreen ? "yes" : "no") + "\n";
    text += std::string("aspect ") + (settings.options.aspect == Aspect::Monitor ? "4:3" : "8:5") + "\n";
    text += std::string("filter ") + (settings.options.filter == Filter::Sharp ? "sharp" : "nearest") + "\n";
    return text;
}

void loadSettings(const std::string& path, RememberedSettings& settings, std::string& complaint)
{
    FileHandle file;
    const int opened = openForReading(path, file);
    if (opened == ENOENT)
        return;
    const std::string ignoring = "ignoring the settings in " + path + ": ";
    if (opened != FILE_OK) {
        complaint = ignoring + std::strerror(opened);
        return;
    }
    std::string text(LARGEST_FILE + 1, '\0');
    std::size_t moved = 0;
    const int status = readBlock(file, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, moved);
    closeFile(file);
    text.resize(moved);
    if (status != FILE_OK)
        complaint = ignoring + std::strerror(status);
    else if (moved > LARGEST_FILE || !parseSettings(text, settings))
        complaint = ignoring + "the file is damaged; it is written anew at the next change";
}

int saveSettings(const std::string& path, const RememberedSettings& settings)
{
    const int folders = makeFolders(path);
    if (folders != FILE_OK)
        return folders;
    const std::string text = formatSettings(settings);
    FileHandle file;
    const int created = createTemporary(path, file);
    if (created != FILE_OK)
        return created;
    std::size_t moved = 0;
    int status = writeBlock(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, moved);
    if (status == FILE_OK && moved != text.size())
        status = EIO;
    if (status != FILE_OK) {
        discardFile(file);
        return status;
    }
    return commitFile(file);
}
