// quarvel_main.cpp -- quarvel: the program in a desktop window.
//
// quarvel [--pictures DIR] | --help | --version
// Without arguments the run is the program's own, pictures in the current
// directory. The desktop launcher passes --pictures, since a launcher starts
// us in the home folder, where nobody looks for them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "shell/quarvel.h"

namespace {

constexpr int EXIT_USAGE = 2;

constexpr std::string_view HELP_TEXT =
    R"(Usage: quarvel [--pictures DIR]
The Quarvel fractal landscape generator in a desktop window: set a seed, a
grain, the water level and the eye on the control panel, Create Map and Render
LandScape. Every picture is saved as NAME.RAW, by default in the current
directory. The keys, window keys and display variables: man 6 quarvel.

      --pictures DIR  save and load pictures in DIR, made if missing ("~/" at
                      its start stands for the home folder)
  -h, --help          show this help and exit
      --version       show the version and exit
)";

int usage(const std::string& what)
{
    consoleError("quarvel: " + what + ". Try 'quarvel --help'");
    return EXIT_USAGE;
}

int printAndExit(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Launchers do not expand "~", so the program does, for the launcher's line.
std::filesystem::path expandHome(const std::string& folder)
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && (folder == "~" || folder.starts_with("~/")))
        return std::filesystem::path(home) / folder.substr(folder.size() > 1 ? 2 : 1);
    return folder;
}

// Move into the picture folder. A folder that cannot be made or entered is
// named on standard error and the run goes on in the current directory: the
// program is still of use, and the message says where the pictures go.
void enterPictureFolder(const std::string& folder)
{
    const std::filesystem::path path = expandHome(folder);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error)
        std::filesystem::current_path(path, error);
    if (error)
        consoleError("quarvel: cannot use the picture folder '" + path.string() + "' (" + error.message() +
                     "); pictures go to the current directory");
}

}  // namespace

int main(int argc, char** argv)
{
    // SIGTERM and SIGINT end the run as Quit does (the backend's own quit),
    // so only the file-size signal is set aside here.
    protectFiles(false);
    std::string pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h")
            return printAndExit(HELP_TEXT);
        if (argument == "--version")
            return printAndExit("quarvel " QUARVEL_VERSION "\n");
        if (argument == "--pictures" || argument.starts_with("--pictures=")) {
            // The next option is never taken for a value, as quarvel-headless
            // does (a folder named so is given as ./--name).
            if (argument == "--pictures" &&
                (i + 1 == argc || std::string_view(argv[i + 1]).starts_with("--")))
                return usage("option '--pictures' needs a value");
            pictures = argument == "--pictures" ? argv[++i] : argument.substr(11);
            if (pictures.empty())
                return usage("--pictures wants a folder");
        } else {
            return usage((argument.starts_with('-') ? "unknown option '" : "unexpected argument '") +
                         std::string(argument) + "'");
        }
    }
    if (!pictures.empty())
        enterPictureFolder(pictures);
    const std::unique_ptr<Scene> scene = makeScene(true);
    return quarvelMain(*scene);
}
