// install_support.h -- what the tests of the installed program share: the
// list of files an install puts in place, running the tools that check them,
// and reading the option lists of --help texts and manual pages.
#pragma once

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "headless_run.h"

// One installed file: its path under the prefix and its permission bits.
struct InstalledFile {
    std::string_view path;
    unsigned mode;
};

// Every file of the programs an install puts under its prefix, and nothing
// else: the Debian package's files.
extern const std::vector<InstalledFile> INSTALLED_FILES;

// What an install adds for those who build on libquarvel: the library, its
// header, the static library, the pkg-config file and the CMake package,
// under the libdir the build was configured with (lib for /usr/local).
extern const std::vector<InstalledFile> LIBRARY_FILES;
// The Python module's, when it is built (under a prefix other than /usr).
extern const std::vector<InstalledFile> PYTHON_FILES;

// The three programs as they are built.
struct BuiltProgram {
    std::string_view name;
    std::string_view path;
    std::string_view manual;  // docs/man/NAME.SECTION
};
extern const std::vector<BuiltProgram> BUILT_PROGRAMS;
// A program's name as a test's name (letters only), and as it is printed.
std::string testName(const BuiltProgram& program);
std::ostream& operator<<(std::ostream& out, const BuiltProgram& program);

// The full path of a command found on PATH, or "" when there is none.
std::string findTool(const std::string& name);

// Run a command found on PATH (or given by a full path) in `directory`, with
// `environment` ("NAME=value" words) added to ours.
HeadlessRun runTool(const std::filesystem::path& directory, const std::string& tool,
                    const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});

// The option names ("-o", "--output") of the option lines of `text`: lines
// that begin, after at most `maxIndent` spaces, with "-". The names are the
// words of the line's first column (up to two spaces) that begin with "-".
std::set<std::string> optionNames(std::string_view text, std::size_t maxIndent);

// The OPTIONS section of a manual page as plain text (mandoc's rendering,
// without the overstrikes for bold).
std::string manualOptionsText(const std::filesystem::path& page);

// Every regular file under `root`, by its path relative to `root`, with its
// permission bits.
std::vector<std::pair<std::string, unsigned>> filesUnder(const std::filesystem::path& root);
