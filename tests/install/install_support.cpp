// install_support.cpp -- the installed files' list and the helpers of the install tests.
#include "install_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

const std::vector<InstalledFile> INSTALLED_FILES = {
    {"bin/quarvel", 0755},
    {"bin/quarvel-headless", 0755},
    {"bin/quarvel-render", 0755},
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

const std::vector<BuiltProgram> BUILT_PROGRAMS = {
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, "quarvel.6"},
    {"quarvel-headless", QUARVEL_HEADLESS, "quarvel-headless.1"},
    {"quarvel-render", QUARVEL_RENDER, "quarvel-render.1"},
};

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
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

HeadlessRun runTool(const fs::path& directory, const std::string& tool, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment)
{
    // env finds the tool on PATH and adds the variables, so runProgram's
    // plain exec serves every command.
    std::vector<std::string> words = environment;
    words.push_back(tool);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProgram(directory, "/usr/bin/env", words);
}

std::set<std::string> optionNames(std::string_view text, std::size_t maxIndent)
{
    static const std::regex NAME(R"((^|[ ,])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
    std::set<std::string> names;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || start > maxIndent || line[start] != '-')
            continue;
        const std::string column = line.substr(start, line.find("  ", start) - start);
        for (std::sregex_iterator it(column.begin(), column.end(), NAME), end; it != end; ++it)
            names.insert((*it)[2]);
    }
    return names;
}

std::string manualOptionsText(const fs::path& page)
{
    const HeadlessRun run = runTool(fs::temp_directory_path(), "mandoc", {"-T", "ascii", page.string()});
    // Bold and underline are a character, a backspace and the character again.
    const std::string plain = std::regex_replace(run.out, std::regex(".\b"), "");
    const std::size_t start = plain.find("\nOPTIONS\n");
    if (start == std::string::npos)
        return "";
    // The section runs to the next heading, the next line that starts in column one.
    static const std::regex NEXT_HEADING("\n[^ \n]");
    std::smatch next;
    const auto from = plain.begin() + static_cast<std::ptrdiff_t>(start) + 9;
    const auto end = std::regex_search(from, plain.end(), next, NEXT_HEADING) ? next[0].first : plain.end();
    return std::string(from, end);
}

std::vector<std::pair<std::string, unsigned>> filesUnder(const fs::path& root)
{
    std::vector<std::pair<std::string, unsigned>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.emplace_back(fs::relative(entry.path(), root).string(),
                               static_cast<unsigned>(entry.symlink_status().permissions()));
    std::sort(files.begin(), files.end());
    return files;
}
