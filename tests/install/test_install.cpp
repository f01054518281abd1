// test_install.cpp -- `cmake --install` into a staging folder puts exactly the
// expected files in place, with their modes; the installed programs run;
// scripts/uninstall.sh, from the manifest, takes every file away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "install_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<std::string, unsigned>> expectedUnder(const std::string& prefix)
{
    std::vector<std::pair<std::string, unsigned>> files;
    for (const auto* list : {&INSTALLED_FILES, &LIBRARY_FILES, &PYTHON_FILES})
        for (const InstalledFile& file : *list)
            files.emplace_back(prefix + std::string(file.path), file.mode);
    std::sort(files.begin(), files.end());
    return files;
}

std::string describe(const std::vector<std::pair<std::string, unsigned>>& files)
{
    std::ostringstream text;
    for (const auto& [path, mode] : files)
        text << "  " << std::oct << mode << " " << path << "\n";
    return text.str();
}

TEST(Install, IntoDestdirPutsExactlyTheExpectedFiles)
{
    const fs::path stage = freshDirectory() / "stage";
    const HeadlessRun install =
        runTool(freshDirectory(), CMAKE_COMMAND, {"--install", QUARVEL_BUILD_DIR, "--prefix", "/usr/local"},
                {"DESTDIR=" + stage.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const auto files = filesUnder(stage);
    EXPECT_EQ(files, expectedUnder("usr/local/")) << "installed:\n" << describe(files);

    // The installed program is the built one and finds what it needs.
    const std::string render = (stage / "usr/local/bin/quarvel-render").string();
    const HeadlessRun version = runProgram(stage, render, {"--version"});
    EXPECT_EQ(version.out, "quarvel-render " QUARVEL_VERSION "\n");
    // Its encoder modules too, from beside it under the staged prefix.
    for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
             {"--heightmap", "h.exr"},
             {"--heightmap", "h.tif"},
             {"--fly-to", "250,40", "--frames", "2", "-o", "f.gif"},
             {"--fly-to", "250,40", "--frames", "2", "-o", "f.mp4"}}) {
        std::vector<std::string> arguments{"--seed", "7", "--grain", "2", "--quiet"};
        arguments.insert(arguments.end(), output.begin(), output.end());
        const HeadlessRun run = runProgram(freshDirectory(), render, arguments);
        EXPECT_EQ(run.status, 0) << output.back() << ": " << run.err;
    }

    // The manifest lists the same files under the prefix, and the uninstall
    // with the same DESTDIR removes them all.
    const fs::path manifest = freshDirectory() / "manifest.txt";
    fs::copy_file(fs::path(QUARVEL_BUILD_DIR) / "install_manifest.txt", manifest);
    std::ifstream listed(manifest);
    std::size_t lines = 0;
    for (std::string line; std::getline(listed, line); ++lines)
        EXPECT_TRUE(line.starts_with("/usr/local/")) << line;
    EXPECT_EQ(lines, INSTALLED_FILES.size() + LIBRARY_FILES.size() + PYTHON_FILES.size());
    const HeadlessRun uninstall =
        runTool(freshDirectory(), "bash", {QUARVEL_SOURCE_DIR "/scripts/uninstall.sh", manifest.string()},
                {"DESTDIR=" + stage.string()});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(filesUnder(stage), (std::vector<std::pair<std::string, unsigned>>{}));
    EXPECT_FALSE(fs::exists(stage / "usr/local/share/doc/quarvel"));
}

TEST(Install, UninstallWithoutAManifestSaysSo)
{
    const HeadlessRun run = runTool(freshDirectory(), "bash",
                                    {QUARVEL_SOURCE_DIR "/scripts/uninstall.sh", "no-such-manifest.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing was installed"), std::string::npos) << run.err;
}

}  // namespace
