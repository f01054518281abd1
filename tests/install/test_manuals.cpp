// test_manuals.cpp -- the manual pages render without a warning under groff
// and mandoc, and each lists exactly the options its program's --help lists.
#include <gtest/gtest.h>

#include "install_support.h"

namespace fs = std::filesystem;

namespace {

// Holds the manual pages in docs/man to the programs they describe. The suite runs three tests for
// each entry of BUILT_PROGRAMS: two give the page to a formatter and demand silence, the third
// compares the option names of the --help text with those of the page. Both texts go through
// optionNames, each with its own indent limit, and the last test pins down that reading on a fixed
// text. A formatter that is not installed skips a test instead of failing it.
fs::path manualPath(const BuiltProgram& program)
{
    return fs::path(QUARVEL_SOURCE_DIR) / "docs" / "man" / program.manual;
}

// Option lines of a --help text begin within six spaces; those of a rendered
// manual page at the tag indent of seven.
constexpr std::size_t HELP_INDENT = 6;
constexpr std::size_t MANUAL_INDENT = 8;

class Manual : public testing::TestWithParam<BuiltProgram> {};

TEST_P(Manual, GroffFindsNothingToWarnAbout)
{
    if (findTool("groff").empty())
        GTEST_SKIP() << "groff is not installed (scripts/install-deps.sh installs it)";
    // -z drops the formatted page and -ww turns on all warnings. A warning alone leaves groff's
    // status at 0, so the empty err is what catches it.
    const HeadlessRun run = runTool(freshDirectory(), "groff", {"-man", "-ww", "-z", manualPath(GetParam())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_P(Manual, MandocLintFindsNothingToWarnAbout)
{
    if (findTool("mandoc").empty())
        GTEST_SKIP() << "mandoc is not installed (scripts/install-deps.sh installs it)";
    const HeadlessRun run =
        runTool(freshDirectory(), "mandoc", {"-T", "lint", "-W", "warning", manualPath(GetParam())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
}

TEST_P(Manual, ListsTheOptionsOfHelp)
{
    if (findTool("mandoc").empty())
        GTEST_SKIP() << "mandoc is not installed (scripts/install-deps.sh installs it)";
    const BuiltProgram program = GetParam();
    const HeadlessRun help = runProgram(freshDirectory(), std::string(program.path), {"--help"});
    const std::set<std::string> helpOptions = optionNames(help.out, HELP_INDENT);
    const std::set<std::string> manualOptions =
        optionNames(manualOptionsText(manualPath(program)), MANUAL_INDENT);
    // Without this, two empty sets would agree and the test would pass having compared nothing.
    ASSERT_TRUE(helpOptions.contains("--help"));
    std::string onlyHelp, onlyManual;
    for (const std::string& name : helpOptions)
        if (!manualOptions.contains(name))
            onlyHelp += " " + name;
    for (const std::string& name : manualOptions)
        if (!helpOptions.contains(name))
            onlyManual += " " + name;
    EXPECT_EQ(onlyHelp, "") << "in " << program.name << " --help but not in docs/man/" << program.manual;
    EXPECT_EQ(onlyManual, "") << "in docs/man/" << program.manual << " but not in " << program.name
                              << " --help";
}

INSTANTIATE_TEST_SUITE_P(Programs, Manual, testing::ValuesIn(BUILT_PROGRAMS),
                         [](const auto& info) { return testName(info.param); });

// The reading of option lists itself, on the shapes both texts use.
TEST(OptionNames, TakesTheNamesOfTheFirstColumnOnly)
{
    // --light sits exactly at the limit of six spaces and counts; --not-an-option, at 22, does
    // not.
    const std::string text =
        "Usage: tool [OPTIONS]\n"
        "  -o, --output FILE   FILE.png: a picture; -: standard output\n"
        "      --light X,Y,E   the light, -2..2\n"
        "                      --not-an-option, a description line\n"
        "      --night\n"
        "-z                    at the margin\n";
    EXPECT_EQ(optionNames(text, HELP_INDENT),
              (std::set<std::string>{"-o", "--output", "--light", "--night", "-z"}));
}

}  // namespace
