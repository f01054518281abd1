// test_render_modules.cpp -- quarvel-render loads a format's libraries only
// when a run writes that format: the dynamic loader's own account
// (LD_DEBUG=files) of every object each run opens, and a copy of the
// program without its module folder, which must say what to install.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "module_paths.h"

namespace fs = std::filesystem;

namespace {

// Each family of encoders: its module and the libraries only it brings in.
struct Family {
    const char* name;
    std::vector<const char*> objects;  // as the loader names them
};

const std::array<Family, 4> FAMILIES{{
    {"ffmpeg", {"quarvel/ffmpeg.so", "libavcodec.so", "libavformat.so", "libswscale.so", "libavutil.so"}},
    {"gif", {"quarvel/gif.so", "libgif.so"}},
    {"exr", {"quarvel/exr.so", "libOpenEXR-", "libIex-", "libImath-"}},
    {"tiff", {"quarvel/tiff.so", "libtiff.so"}},
}};

const std::vector<std::string> SCENE{"--seed", "7", "--grain", "2", "--quiet"};

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The objects the loader opened, from its "file=NAME [0];  needed by ..."
// and "... dynamically loaded by ..." lines.
std::set<std::string> loadedObjects(const std::string& debug)
{
    std::set<std::string> objects;
    std::istringstream lines(debug);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("file=");
        if (at == std::string::npos || line.find("generating link map") == std::string::npos)
            continue;
        const std::size_t start = at + 5;
        objects.insert(line.substr(start, line.find_first_of(" [", start) - start));
    }
    return objects;
}

std::set<std::string> familiesIn(const std::set<std::string>& objects)
{
    std::set<std::string> families;
    for (const Family& family : FAMILIES)
        for (const std::string& object : objects)
            for (const char* marker : family.objects)
                if (object.find(marker) != std::string::npos)
                    families.insert(family.name);
    return families;
}

TEST(RenderModules, EachRunLoadsTheLibrariesOfWhatItWritesAlone)
{
    struct Case {
        std::vector<std::string> arguments;
        std::set<std::string> families;
        const char* file;  // what it writes
    };
    const std::vector<Case> cases{
        {{"--version"}, {}, nullptr},
        {with(SCENE, {"-o", "full.png"}), {}, "full.png"},
        {with(SCENE, {"--mode", "quick", "-o", "q.raw", "--heightmap", "h.png", "--metadata"}), {}, "h.json"},
        {with(SCENE, {"--fly-to", "250,40", "--frames", "2", "-o", "f%d.png"}), {}, "f2.png"},
        {with(SCENE, {"--heightmap", "h.exr"}), {"exr"}, "h.exr"},
        {with(SCENE, {"--heightmap", "h.tif"}), {"tiff"}, "h.tif"},
        {with(SCENE, {"--fly-to", "250,40", "--frames", "2", "-o", "f.gif"}), {"gif"}, "f.gif"},
        {with(SCENE, {"--fly-to", "250,40", "--frames", "2", "-o", "f.webm"}), {"ffmpeg"}, "f.webm"},
    };
    for (const Case& test : cases) {
        const fs::path directory = freshDirectory();
        const HeadlessRun run =
            runProgram(directory, "/usr/bin/env", with({"LD_DEBUG=files", QUARVEL_RENDER}, test.arguments));
        const std::string shown = test.arguments.back();
        EXPECT_EQ(run.status, 0) << shown;
        if (test.file != nullptr) {
            EXPECT_TRUE(fs::is_regular_file(directory / test.file)) << shown;
        }
        const std::set<std::string> objects = loadedObjects(run.err);
        // The loader's account was read: the PNG library comes in every run.
        EXPECT_TRUE(familiesIn(objects) == test.families && objects.contains("libpng16.so.16"))
            << shown << " loaded:\n"
            << testing::PrintToString(objects);
    }
}

TEST(RenderModules, WithoutItsModuleARunSaysWhatToInstallAndWritesNothing)
{
    // The program alone, away from the module folder beside the built one.
    const fs::path copy = freshDirectory() / "bin" / "quarvel-render";
    fs::create_directories(copy.parent_path());
    fs::copy_file(QUARVEL_RENDER, copy);
    const std::string missing = (copy.parent_path() / QUARVEL_MODULE_PATH).lexically_normal();

    struct Case {
        std::vector<std::string> output;
        const char* family;
        const char* what;
        const char* packages;
    };
    const std::vector<Case> cases{
        {{"--heightmap", "h.exr"}, "exr", "EXR height maps", QUARVEL_EXR_PACKAGES},
        {{"--heightmap", "h.tif"}, "tiff", "TIFF height maps", QUARVEL_TIFF_PACKAGES},
        {{"--fly-to", "250,40", "-o", "f.gif"}, "gif", "GIF films", QUARVEL_GIF_PACKAGES},
        {{"--fly-to", "250,40", "-o", "f.mp4"}, "ffmpeg", "MP4 and WebM films", QUARVEL_FFMPEG_PACKAGES},
    };
    for (const Case& test : cases) {
        const fs::path directory = freshDirectory();
        const HeadlessRun run = runProgram(directory, copy, with(SCENE, test.output));
        const std::string& name = test.output.back();
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(filesIn(directory), std::vector<std::string>{}) << name;
        const std::string module = missing + "/" + test.family + ".so";
        EXPECT_NE(run.err.find("cannot write '" + name + "': " + test.what + " need the module " + module +
                               ", which is missing"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(std::string("(Debian: ") + test.packages + ")"), std::string::npos) << run.err;
    }
    // A PNG needs no module.
    const fs::path directory = freshDirectory();
    EXPECT_EQ(runProgram(directory, copy, with(SCENE, {"-o", "p.png"})).status, 0);
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"p.png"});
}

}  // namespace
