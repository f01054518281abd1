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

// Every entry under `root`, folders with a trailing '/', sorted.
std::vector<std::string> entriesUnder(const fs::path& root)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
}

// `make install` and `make uninstall`'s scripts: the uninstall takes away
// the folders the install made, and only those: a folder that was there
// before stays, empty or not.
TEST(Install, UninstallRemovesTheFoldersTheInstallMadeAndNoOther)
{
    const fs::path stage = freshDirectory() / "stage";
    fs::create_directories(stage / "usr/local/bin");
    fs::create_directories(stage / "usr/local/share/man");
    std::ofstream(stage / "usr/local/bin/other") << "someone else's\n";
    const std::vector<std::string> before = entriesUnder(stage);

    const fs::path notes = freshDirectory();
    const std::string manifest = (notes / "install-manifest.txt").string();
    const std::string folders = (notes / "install-folders.txt").string();
    const HeadlessRun install = runTool(
        freshDirectory(), "bash",
        {QUARVEL_SOURCE_DIR "/scripts/install.sh", QUARVEL_BUILD_DIR, "/usr/local", manifest, folders},
        {"DESTDIR=" + stage.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(filesUnder(stage).size(),
              INSTALLED_FILES.size() + LIBRARY_FILES.size() + PYTHON_FILES.size() + 1);
    EXPECT_TRUE(fs::exists(stage / "usr/local/share/man/man6")) << "the install made folders";

    const HeadlessRun uninstall =
        runTool(freshDirectory(), "bash", {QUARVEL_SOURCE_DIR "/scripts/uninstall.sh", manifest, folders},
                {"DESTDIR=" + stage.string()});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_EQ(entriesUnder(stage), before);
}

TEST(Install, UninstallWithoutAManifestSaysSo)
{
    const HeadlessRun run = runTool(freshDirectory(), "bash",
                                    {QUARVEL_SOURCE_DIR "/scripts/uninstall.sh", "no-such-manifest.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing was installed"), std::string::npos) << run.err;
}

}  // namespace
