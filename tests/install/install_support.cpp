// install_support.cpp -- the installed files' list and the helpers of the install tests.
#include "install_support.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

// Holds the path and mode lists an install is checked against, and the helpers that run commands
// and read what they print or leave on disk. Commands go through runTool, which builds one word
// list for env and hands it to runProgram; manualOptionsText renders a manual page that way and
// returns plain text, the kind of input optionNames takes. filesUnder yields sorted path and mode
// pairs, ready to compare with pairs built from these lists. The lists are constant, so the
// helpers need no order of calls.
const std::vector<InstalledFile> INSTALLED_FILES = {
    {"bin/quarvel", 0755},
    {"bin/quarvel-headless", 0755},
    {"bin/quarvel-render", 0755},
    {QUARVEL_MODULE_DIR "/exr.so", 0644},
    {QUARVEL_MODULE_DIR "/ffmpeg.so", 0644},
    {QUARVEL_MODULE_DIR "/gif.so", 0644},
    {QUARVEL_MODULE_DIR "/tiff.so", 0644},
    {"share/applications/quarvel.desktop", 0644},
    {"share/bash-completion/completions/quarvel-render", 0644},
    {"share/doc/quarvel/changelog.gz", 0644},
    {"share/doc/quarvel/copyright", 0644},
    {"share/icons/hicolor/128x128/apps/quarvel.png", 0644},
    {"share/icons/hicolor/16x16/apps/quarvel.png", 0644},
    {"share/icons/hicolor/22x22/apps/quarvel.png", 0644},
    {"share/icons/hicolor/24x24/apps/quarvel.png", 0644},
    {"share/icons/hicolor/256x256/apps/quarvel.png", 0644},
    {"share/icons/hicolor/32x32/apps/quarvel.png", 0644},
    {"share/icons/hicolor/48x48/apps/quarvel.png", 0644},
    {"share/icons/hicolor/64x64/apps/quarvel.png", 0644},
    {"share/man/man1/quarvel-headless.1.gz", 0644},
    {"share/man/man1/quarvel-render.1.gz", 0644},
    {"share/man/man6/quarvel.6.gz", 0644},
    {"share/metainfo/org.example.quarvel.metainfo.xml", 0644},
    {"share/zsh/vendor-completions/_quarvel-render", 0644},
};

// The 0777 entries are symbolic links: filesUnder reads the permissions of the link itself, which
// Linux reports as 0777, not those of the file it leads to.
const std::vector<InstalledFile> LIBRARY_FILES = {
    {"include/quarvel/quarvel.h", 0644},
    {"lib/cmake/quarvel/quarvelConfig.cmake", 0644},
    {"lib/cmake/quarvel/quarvelConfigVersion.cmake", 0644},
    {QUARVEL_TARGETS_CONFIGURATION, 0644},
    {"lib/cmake/quarvel/quarvelTargets.cmake", 0644},
    {"lib/libquarvel.a", 0644},
    {"lib/libquarvel.so", 0777},  // links: libquarvel.so -> .so.1 -> .so.1.1.0
    {"lib/libquarvel.so.1", 0777},
    {"lib/libquarvel.so.1.1.0", 0644},
    {"lib/pkgconfig/quarvel.pc", 0644},
    {"share/doc/libquarvel-dev/changelog.gz", 0644},
    {"share/doc/libquarvel-dev/copyright", 0644},
    {"share/doc/libquarvel1/changelog.gz", 0644},
    {"share/doc/libquarvel1/copyright", 0644},
};

// Empty when QUARVEL_PYTHON_CORE is not defined, so callers can loop over the list or add its size
// without a case of their own. When defined, it must be a string literal, as it is joined to the
// path as the file name.
const std::vector<InstalledFile> PYTHON_FILES = {
#ifdef QUARVEL_PYTHON_CORE
    {QUARVEL_PYTHON_SITE "/quarvel/__init__.py", 0644},
    {QUARVEL_PYTHON_SITE "/quarvel/" QUARVEL_PYTHON_CORE, 0644},
    {"share/doc/python3-quarvel/changelog.gz", 0644},
    {"share/doc/python3-quarvel/copyright", 0644},
#endif
};

const std::vector<BuiltProgram> BUILT_PROGRAMS = {
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, "quarvel.6"},
    {"quarvel-headless", QUARVEL_HEADLESS, "quarvel-headless.1"},
    {"quarvel-render", QUARVEL_RENDER, "quarvel-render.1"},
};

// GoogleTest takes only letters, digits and underscores in a parameter's test name, so the dashes
// go: "quarvel-headless" becomes "quarvelheadless". Names must still differ from each other
// afterwards.
std::string testName(const BuiltProgram& program)
{
    std::string name(program.name);
    std::erase(name, '-');
    return name;
}

std::ostream& operator<<(std::ostream& out, const BuiltProgram& program)
{
    return out << program.name;
}

std::string findTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // The fallback serves only an unset PATH; one that is set but empty gives no folders, and so
    // "".
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        // An empty entry, as in "/bin::/usr/bin", is passed over, not read as the current
        // directory. The first match in PATH order wins.
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

HeadlessRun runTool(const fs::path& directory, const std::string& tool,
                    const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // env finds the tool on PATH and adds the variables, so runProgram's
    // plain exec serves every command.
    std::vector<std::string> words = environment;
    // env reads the leading NAME=value words as variables and the next word as the command, so the
    // tool must follow them: {"HOME=/tmp/h"}, "bash", {"-c", "x"} runs env HOME=/tmp/h bash -c x.
    // A PATH among the variables also decides where env looks for the tool.
    words.push_back(tool);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProgram(directory, "/usr/bin/env", words);
}

namespace {

// "-o", "--output": a dash or two, then a letter or digit.
bool isOptionName(std::string_view word)
{
    // The size test comes before word[dashes] is read, so a bare "-" or "--" is turned down there;
    // "---x" fails because its third character is a dash. The cast matters because isalnum is
    // undefined for negative char values.
    const std::size_t dashes = word.starts_with("--") ? 2 : word.starts_with("-") ? 1 : 0;
    return dashes > 0 && word.size() > dashes && std::isalnum(static_cast<unsigned char>(word[dashes]));
}

}  // namespace

// With maxIndent 2, "  -o, --output FILE  the picture" starts at 2, its column is "-o, --output
// FILE", and the set gains "-o" and "--output"; FILE has no dash. Without two spaces after the
// start, find gives npos and substr stops at the line's end. Deeper lines are skipped, so a
// wrapped description that starts with a dash adds nothing.
std::set<std::string> optionNames(std::string_view text, std::size_t maxIndent)
{
    std::set<std::string> names;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || start > maxIndent || line[start] != '-')
            continue;
        // The first column's words, split at spaces and commas.
        std::string column = line.substr(start, line.find("  ", start) - start);
        std::replace(column.begin(), column.end(), ',', ' ');
        std::istringstream words(column);
        for (std::string word; words >> word;)
            if (isOptionName(word))
                names.insert(word);
    }
    return names;
}

std::string manualOptionsText(const fs::path& page)
{
    // mandoc runs in the temporary folder, so a relative page path would be looked up there; pass
    // an absolute one.
    const HeadlessRun run = runTool(fs::temp_directory_path(), "mandoc", {"-T", "ascii", page.string()});
    // Bold and underline are a character, a backspace and the character again.
    std::string plain;
    // At "N\bN" the first N and the backspace are skipped and the second N is kept; "_\bx" leaves
    // x in the same way.
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (i + 1 < run.out.size() && run.out[i + 1] == '\b')
            ++i;
        else
            plain += run.out[i];
    }
    // The newlines on both sides make OPTIONS match only as a whole line in column one. They count
    // in the 9 characters skipped below.
    const std::size_t heading = plain.find("\nOPTIONS\n");
    if (heading == std::string::npos)
        return "";
    // The section runs to the next heading, the next line that starts in column one.
    const std::size_t start = heading + 9;
    std::size_t end = start;
    // Each newline followed by a space or another newline is still inside the section, so the
    // search moves past it. It stops at the newline before the next heading, or at the page's last
    // one, and that newline is left out.
    while ((end = plain.find('\n', end)) != std::string::npos && end + 1 < plain.size() &&
           (plain[end + 1] == ' ' || plain[end + 1] == '\n'))
        ++end;
    return plain.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::pair<std::string, unsigned>> filesUnder(const fs::path& root)
{
    std::vector<std::pair<std::string, unsigned>> files;
    // A link to a file is listed with the link's own mode. is_directory follows links, so a link
    // to a folder is left out, as folders are.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.emplace_back(entry.path().lexically_relative(root).string(),
                               static_cast<unsigned>(entry.symlink_status().permissions()));
    // Directory iteration has no set order; sorting lets callers compare whole vectors.
    std::sort(files.begin(), files.end());
    return files;
}
