// test_package.cpp -- the Debian package CPack makes: its name, its control
// fields, exactly the installed files under /usr with their modes and root as
// owner, and lintian without an error or a warning.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "install_support.h"
#include "module_paths.h"

namespace fs = std::filesystem;

namespace {

// One package for every test of this file: making it takes a few seconds.
class Package : public testing::Test {
   protected:
    // Runs once before the first test and leaves its results in the static members. It only
    // records what happened; SetUp turns that into a skip or a failure for each test.
    static void SetUpTestSuite()
    {
        if (findTool("dpkg-deb").empty() || findTool("dpkg-shlibdeps").empty()) {
            skipReason = "dpkg-dev is not installed (scripts/install-deps.sh installs it)";
            return;
        }
        const HeadlessRun arch = runTool(freshDirectory(), "dpkg", {"--print-architecture"});
        // dpkg ends its answer with a newline, which would otherwise end up in the package file
        // names: "amd64\n" becomes "amd64".
        architecture = arch.out.substr(0, arch.out.find('\n'));
        const fs::path folder = freshDirectory();
        // -B sends the packages to a fresh folder, so one left by an earlier run cannot pass for
        // the one made here.
        made = runTool(fs::path(QUARVEL_BUILD_DIR), CPACK_COMMAND,
                       {"--config", QUARVEL_BUILD_DIR "/CPackConfig.cmake", "-B", folder.string()});
        // The name has to match what CPack writes, name_version_architecture.deb. The tests of the
        // other packages look for theirs in this file's folder.
        deb = folder / ("quarvel_" QUARVEL_VERSION "_" + architecture + ".deb");
    }

    // A skip or a fatal failure here keeps the test body from running, so the tests may take it
    // that deb exists.
    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        ASSERT_TRUE(fs::exists(deb)) << deb << " was not made:\n" << made.out;
    }

    // Asked for a single field, dpkg-deb prints the value without its name but with a closing
    // newline, hence the "\n" in the expected values. The status is not looked at: a failed call
    // shows as a wrong value.
    static std::string field(const std::string& name)
    {
        const HeadlessRun run = runTool(freshDirectory(), "dpkg-deb", {"-f", deb.string(), name});
        return run.out;
    }

    // Empty means the tools were found and the making of the package was attempted.
    static inline std::string skipReason;
    static inline std::string architecture;
    static inline HeadlessRun made;
    static inline fs::path deb;
};

TEST_F(Package, ControlFields)
{
    EXPECT_EQ(field("Package"), "quarvel\n");
    EXPECT_EQ(field("Version"), QUARVEL_VERSION "\n");
    EXPECT_EQ(field("Architecture"), architecture + "\n");
    EXPECT_EQ(field("Section"), "graphics\n");
    EXPECT_EQ(field("Priority"), "optional\n");
    EXPECT_TRUE(field("Maintainer").starts_with("Quarvel developers <"));
    // The synopsis, then an extended description of more than a line.
    const std::string description = field("Description");
    // In a control file a continuation line starts with a space, so "\n " marks the step from
    // synopsis to extended description.
    EXPECT_TRUE(description.starts_with("interactive fractal landscape generator\n Quarvel grows"))
        << description;
    // Found by dpkg-shlibdeps from the programs, each with a version.
    const std::string depends = field("Depends");
    // Each string stops after ">= ", which demands a versioned dependency yet leaves the version
    // to the system the package is built on.
    for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libsdl2-2.0-0 (>= ", "libpng16-16 (>= "})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // And from quarvel-render's encoder modules, which it opens itself.
    std::istringstream modulePackages(QUARVEL_FFMPEG_PACKAGES " " QUARVEL_GIF_PACKAGES " " QUARVEL_EXR_PACKAGES
                                      " " QUARVEL_TIFF_PACKAGES);
    // Extraction splits at any run of blanks, so a list may name several packages or none.
    for (std::string package; modulePackages >> package;)
        EXPECT_NE(depends.find(package + " (>= "), std::string::npos) << package << " in " << depends;
}

TEST_F(Package, HoldsTheInstalledFilesUnderUsrOwnedByRoot)
{
    const HeadlessRun contents = runTool(freshDirectory(), "dpkg-deb", {"--contents", deb.string()});
    ASSERT_EQ(contents.status, 0);
    // drwxr-xr-x root/root         0 2026-01-01 00:00 ./usr/bin/
    static const std::regex ENTRY(R"(^([-d])([-rwx]{9}) (\S+) +\d+ \S+ \S+ \./(.*)$)");
    std::vector<std::pair<std::string, unsigned>> files;
    std::istringstream lines(contents.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch entry;
        // The groups are type, permissions, owner/group and the path after "./". Only "-" and "d"
        // are accepted as types, so a symbolic link in this package fails here.
        ASSERT_TRUE(std::regex_match(line, entry, ENTRY)) << line;
        EXPECT_EQ(entry[3], "root/root") << line;
        // Each letter shifts in one bit, 1 unless it is a dash: rwxr-xr-x gives 111 101 101, which
        // is 0755, and rw-r--r-- gives 0644.
        unsigned mode = 0;
        for (char c : entry[2].str())
            mode = mode << 1 | (c != '-');
        // Directories are checked for their mode alone; the list compared below holds files only.
        if (entry[1] == "d")
            EXPECT_EQ(mode, 0755u) << line;
        else
            files.emplace_back(entry[4], mode);
    }
    // Only the package's side is sorted, so INSTALLED_FILES must itself be in ascending byte order
    // of path for the comparison to hold.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, unsigned>> expected;
    for (const InstalledFile& file : INSTALLED_FILES)
        expected.emplace_back("usr/" + std::string(file.path), file.mode);
    EXPECT_EQ(files, expected);
}

// libquarvel's two packages: the shared library alone, and what building on
// it takes, depending on exactly that library.
TEST_F(Package, LibraryAndItsDevelopmentFilesInPackagesOfTheirOwn)
{
    const fs::path folder = deb.parent_path();
    const auto contents = [&](const std::string& name) {
        const fs::path file = folder / (name + "_" QUARVEL_VERSION "_" + architecture + ".deb");
        const HeadlessRun run = runTool(freshDirectory(), "dpkg-deb", {"--contents", file.string()});
        // A lambda that returns a value cannot use ASSERT_EQ, which returns without one. After a
        // failure the set simply comes from whatever was printed.
        EXPECT_EQ(run.status, 0) << file;
        std::set<std::string> paths;
        std::istringstream lines(run.out);
        // The path runs from after "./" to before the " -> " of a symbolic link:
        // "./usr/lib/libquarvel.so -> libquarvel.so.1" yields usr/lib/libquarvel.so. Without an
        // arrow, find returns npos and the huge length is cut at the end of the line.
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with('d'))
                paths.insert(line.substr(line.find("./") + 2, line.find(" -> ") - line.find("./") - 2));
        return paths;
    };
    const std::set<std::string> library = contents("libquarvel1");
    for (const char* path :
         {"usr/lib/libquarvel.so.1", "usr/lib/libquarvel.so.1.1.0", "usr/share/doc/libquarvel1/copyright"})
        EXPECT_EQ(library.count(path), 1u) << path;
    EXPECT_EQ(library.count("usr/include/quarvel/quarvel.h"), 0u);
    const std::set<std::string> development = contents("libquarvel-dev");
    for (const char* path : {"usr/include/quarvel/quarvel.h", "usr/lib/libquarvel.so", "usr/lib/libquarvel.a",
                             "usr/lib/pkgconfig/quarvel.pc", "usr/lib/cmake/quarvel/quarvelConfig.cmake"})
        EXPECT_EQ(development.count(path), 1u) << path;
    const HeadlessRun depends =
        runTool(freshDirectory(), "dpkg-deb",
                {"-f", (folder / ("libquarvel-dev_" QUARVEL_VERSION "_" + architecture + ".deb")).string(),
                 "Depends"});
    // An exact version, not a minimum, keeps headers, link and static library in step with the
    // shared library they were built with.
    EXPECT_EQ(depends.out, "libquarvel1 (= " QUARVEL_VERSION ")\n");
}

TEST_F(Package, LintianFindsNoErrorOrWarning)
{
    if (findTool("lintian").empty())
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    // lintian normally cuts off long runs of the same tag; the option makes it print them all.
    const HeadlessRun run = runTool(freshDirectory(), "lintian", {"--no-tag-display-limit", deb.string()});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    // A lintian that broke down might print no E: or W: line, and the loop alone would then pass.
    EXPECT_NE(run.status, 2) << run.err;  // lintian itself failed
}

// python3-quarvel: the module where Debian's python3 finds it, depending on
// python3 and NumPy, lintian-clean too.
TEST_F(Package, PythonModuleIsAPackageOfItsOwn)
{
#ifndef QUARVEL_PYTHON_CORE
    // The macro is also part of a file name below, so the rest of the test compiles only when it
    // is defined.
    GTEST_SKIP() << "the Python module is not built (no pybind11 or NumPy for Debian's python3)";
#else
    const fs::path python =
        deb.parent_path() / ("python3-quarvel_" QUARVEL_VERSION "_" + architecture + ".deb");
    const auto fieldOf = [&](const char* name) {
        return runTool(freshDirectory(), "dpkg-deb", {"-f", python.string(), name}).out;
    };
    EXPECT_EQ(fieldOf("Package"), "python3-quarvel\n");
    EXPECT_EQ(fieldOf("Section"), "python\n");
    const std::string depends = fieldOf("Depends");
    // A compiled extension module fits one minor version of Python, hence both a lower and an
    // upper bound on python3.
    for (const char* needed : {"python3 (>= 3.", "python3 (<< 3.", "python3-numpy", "libpng16-16 (>= "})
        EXPECT_NE(depends.find(needed), std::string::npos) << depends;
    const std::string contents = runTool(freshDirectory(), "dpkg-deb", {"--contents", python.string()}).out;
    // The added newline ties the match to the end of a line, so a longer path with the same
    // beginning does not count.
    for (const std::string& file :
         {std::string("./usr/lib/python3/dist-packages/quarvel/__init__.py"),
          std::string("./usr/lib/python3/dist-packages/quarvel/" QUARVEL_PYTHON_CORE),
          std::string("./usr/share/doc/python3-quarvel/copyright")})
        EXPECT_NE(contents.find(file + "\n"), std::string::npos) << file << " in\n" << contents;
    // A missing lintian drops only this last part; the checks above have already run.
    if (!findTool("lintian").empty()) {
        const HeadlessRun run =
            runTool(freshDirectory(), "lintian", {"--no-tag-display-limit", python.string()});
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
#endif
}

}  // namespace
