// test_command_lines.cpp -- the three programs answer --help and --version
// on standard output with status 0, and name an argument they do not know on
// standard error with status 2, saying nothing on standard output.
#include <gtest/gtest.h>

#include <algorithm>

#include "install_support.h"

namespace {

class CommandLine : public testing::TestWithParam<BuiltProgram> {};

TEST_P(CommandLine, HelpGoesToStandardOutput)
{
    const BuiltProgram program = GetParam();
    const HeadlessRun run = runProgram(freshDirectory(), std::string(program.path), {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: " + std::string(program.name) + " ")) << run.out;
    EXPECT_TRUE(run.out.ends_with("\n"));
    EXPECT_EQ(run.err, "");
}

TEST_P(CommandLine, VersionIsTheProjectsVersion)
{
    const BuiltProgram program = GetParam();
    const HeadlessRun run = runProgram(freshDirectory(), std::string(program.path), {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(program.name) + " " QUARVEL_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

TEST_P(CommandLine, UnknownOptionIsNamedOnStandardError)
{
    const BuiltProgram program = GetParam();
    const HeadlessRun run = runProgram(freshDirectory(), std::string(program.path), {"--no-such-option"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(firstLine.find("'--no-such-option'"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, testing::ValuesIn(BUILT_PROGRAMS),
                         [](const auto& info) { return testName(info.param); });

// A usage error is one line, which ends with the hint.
struct UsageCase {
    std::string_view program;
    std::string_view path;
    std::vector<std::string> arguments;
    std::string_view named;  // what the line must name
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c)
{
    out << c.program;
    for (const std::string& argument : c.arguments)
        out << " " << argument;
    return out;
}

class UsageHint : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageHint, EndsWithTryHelp)
{
    const UsageCase& usage = GetParam();
    const HeadlessRun run = runProgram(freshDirectory(), std::string(usage.path), usage.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(usage.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with(". Try '" + std::string(usage.program) + " --help'\n")) << run.err;
}

const UsageCase USAGE_CASES[] = {
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"--fullscreen"}, "'--fullscreen'"},
    // An operand, before the window would open: still a usage error.
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"LAND.RAW"}, "'LAND.RAW'"},
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"--pictures"}, "'--pictures'"},
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"--pictures="}, "--pictures wants a folder"},
    // An option is never taken for the folder (no folder named --help).
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"--pictures", "--help"}, "'--pictures' needs a value"},
    // A control character typed into a word does not break the line.
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"--bad\nline"}, "'--bad?line'"},
    {"quarvel-render", QUARVEL_RENDER, {"--water", "1\n2", "-o", "x.png"}, "'1?2'"},
    // Help after a bad argument does not hide it.
    {"quarvel", QUARVEL_DESKTOP_PROGRAM, {"-x", "--help"}, "'-x'"},
    {"quarvel-headless", QUARVEL_HEADLESS, {"--dump"}, "'--dump'"},
    {"quarvel-headless", QUARVEL_HEADLESS, {"--clock", "25:00:00.00"}, "'25:00:00.00'"},
    {"quarvel-headless", QUARVEL_HEADLESS, {"--clock", "\x1b[2J"}, "'?[2J'"},
    // Two dumps into one file however spelled, and a dump without a name.
    {"quarvel-headless", QUARVEL_HEADLESS, {"--dump-screen", "x", "--dump-map", "./x"}, "the same file"},
    {"quarvel-headless", QUARVEL_HEADLESS, {"--dump-map", ""}, "--dump-map wants a file name"},
};

INSTANTIATE_TEST_SUITE_P(Errors, UsageHint, testing::ValuesIn(USAGE_CASES));

// quarvel --pictures: the pictures' folder is made, "~/" read as HOME.
// Without a display the run ends at the "VGA" message, after the folder.
TEST(PicturesFolder, IsMadeWithHomeExpanded)
{
    const auto home = freshDirectory();
    const HeadlessRun run = runTool(home, QUARVEL_DESKTOP_PROGRAM, {"--pictures", "~/Pictures/Quarvel"},
                                    {"HOME=" + home.string(), "SDL_VIDEODRIVER=offscreen-none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_directory(home / "Pictures" / "Quarvel"));
    EXPECT_TRUE(run.out.starts_with("Quarvel v" QUARVEL_VERSION "\nLoading...\n")) << run.out;
}

TEST(PicturesFolder, ThatCannotBeMadeIsNamedAndTheRunGoesOn)
{
    const auto home = freshDirectory();
    writeBytes(home / "file", {});
    const HeadlessRun run =
        runTool(home, QUARVEL_DESKTOP_PROGRAM, {"--pictures=file/sub"}, {"SDL_VIDEODRIVER=offscreen-none"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("cannot use the picture folder 'file/sub'"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.starts_with("Quarvel v" QUARVEL_VERSION "\n")) << run.out;
}

}  // namespace
