// test_sdl_display.cpp -- the desktop's display options from its environment
// and its settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

// One row of the table: a base, the three environment values (null for a variable that is not
// set), and the options and complaints that must come out.
struct OptionsCase {
    const char* name;
    DisplayOptions base;  // the defaults, or what the settings file said
    const char* aspect;
    const char* filter;
    const char* fullscreen;
    DisplayOptions options;
    std::vector<std::string> rejected;
};

constexpr DisplayOptions DEFAULTS{Aspect::Monitor, Filter::Sharp, false};
// Differs from DEFAULTS in every field, so falling back to the wrong base shows in whichever
// option is checked.
constexpr DisplayOptions FROM_FILE{Aspect::Square, Filter::Nearest, true};
// The complaints are compared as whole strings, so a change in the wording or in the list of
// accepted words must be made here too.
const std::string BAD_ASPECT = "QUARVEL_ASPECT=wide is not understood; it takes 4:3, 8:5, 16:10 or square";
const std::string BAD_FILTER = "QUARVEL_FILTER=blurry is not understood; it takes sharp or nearest";
const std::string BAD_FULLSCREEN =
    "QUARVEL_FULLSCREEN=maybe is not understood; it takes 1, yes, on, true, 0, no, off or false";

// Each value is judged alone: a bad one keeps the base's value for its own option and adds one
// line, while the others still apply. "wide", "blurry" and "on" over DEFAULTS give fullscreen
// alone, with two lines. Complaints come in the order aspect, filter, fullscreen. An empty value
// acts like an unset one, and words are taken in any of the cases tried here, such as "Square" and
// "NEAREST".
const OptionsCase optionsCases[] = {
    {"NothingSet", DEFAULTS, nullptr, nullptr, nullptr, DEFAULTS, {}},
    {"EmptyValues", DEFAULTS, "", "", "", DEFAULTS, {}},
    {"SquarePixels", DEFAULTS, "8:5", nullptr, nullptr, {Aspect::Square, Filter::Sharp, false}, {}},
    {"SquareByName", DEFAULTS, "Square", nullptr, nullptr, {Aspect::Square, Filter::Sharp, false}, {}},
    {"MonitorAspect", DEFAULTS, "4:3", nullptr, nullptr, DEFAULTS, {}},
    {"Nearest", DEFAULTS, nullptr, "NEAREST", nullptr, {Aspect::Monitor, Filter::Nearest, false}, {}},
    {"FullscreenYes", DEFAULTS, nullptr, nullptr, "1", {Aspect::Monitor, Filter::Sharp, true}, {}},
    {"FullscreenOff", DEFAULTS, nullptr, nullptr, "off", DEFAULTS, {}},
    {"AllSet", DEFAULTS, "16:10", "nearest", "yes", FROM_FILE, {}},
    {"BadAspectKeepsDefault", DEFAULTS, "wide", "nearest", nullptr, {Aspect::Monitor, Filter::Nearest, false},
     {BAD_ASPECT}},
    {"BadFilterKeepsDefault", DEFAULTS, nullptr, "blurry", nullptr, DEFAULTS, {BAD_FILTER}},
    {"BadFullscreenKeepsDefault", DEFAULTS, nullptr, nullptr, "maybe", DEFAULTS, {BAD_FULLSCREEN}},
    {"TwoBadValuesGiveTwoLines", DEFAULTS, "wide", "blurry", "on", {Aspect::Monitor, Filter::Sharp, true},
     {BAD_ASPECT, BAD_FILTER}},
    {"AllThreeBad", DEFAULTS, "wide", "blurry", "maybe", DEFAULTS, {BAD_ASPECT, BAD_FILTER, BAD_FULLSCREEN}},
    {"UnsetKeepsTheFile", FROM_FILE, nullptr, nullptr, nullptr, FROM_FILE, {}},
    {"EnvironmentWinsOverTheFile", FROM_FILE, "4:3", "sharp", "no", DEFAULTS, {}},
    {"BadValueKeepsTheFile", FROM_FILE, "wide", nullptr, nullptr, FROM_FILE, {BAD_ASPECT}},
};

// GoogleTest finds this by argument type and prints the row's name on a failure instead of the
// bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, ComeFromTheEnvironmentValues)
{
    const OptionsCase& c = GetParam();
    std::vector<std::string> rejected;
    const DisplayOptions options = readDisplayOptions(c.base, c.aspect, c.filter, c.fullscreen, rejected);
    EXPECT_EQ(options.aspect, c.options.aspect);
    EXPECT_EQ(options.filter, c.options.filter);
    EXPECT_EQ(options.fullscreen, c.options.fullscreen);
    EXPECT_EQ(rejected, c.rejected);
}

// The row's name becomes the end of the test's name, as in
// Values/Options.ComeFromTheEnvironmentValues/AllSet, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, Options, ::testing::ValuesIn(optionsCases),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// The third argument is what an unset or bad value falls back to. For "1", "Yes" and "0" it is the
// opposite of the expected result, so returning the fallback would fail.
TEST(Switch, NoConfigTakesTheYesAndNoWords)
{
    std::vector<std::string> rejected;
    EXPECT_TRUE(readSwitch("QUARVEL_NO_CONFIG", "1", false, rejected));
    EXPECT_TRUE(readSwitch("QUARVEL_NO_CONFIG", "Yes", false, rejected));
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", "0", true, rejected));
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", nullptr, false, rejected));
    // Checked before the bad word goes in, as the same list collects the complaints of all the
    // calls.
    EXPECT_TRUE(rejected.empty());
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", "please", false, rejected));
    EXPECT_EQ(rejected, std::vector<std::string>{
                            "QUARVEL_NO_CONFIG=please is not understood; it takes 1, yes, on, true, 0, no, off or false"});
}

}  // namespace

namespace {

// Null stands for a variable that is not set; an empty path means there is no place for a settings
// file.
struct PathCase {
    const char* name;
    const char* configHome;
    const char* home;
    const char* path;
};

// An absolute configHome wins. Unset, empty or relative, it gives way to home with "/.config"
// added, and a home that is unset or relative leaves no path at all. So "cfg" with "/home/u" gives
// /home/u/.config/quarvel/settings.
const PathCase pathCases[] = {
    {"ConfigHome", "/cfg", "/home/u", "/cfg/quarvel/settings"},
    {"HomeWhenUnset", nullptr, "/home/u", "/home/u/.config/quarvel/settings"},
    {"HomeWhenEmpty", "", "/home/u", "/home/u/.config/quarvel/settings"},
    {"RelativeConfigHomeIsIgnored", "cfg", "/home/u", "/home/u/.config/quarvel/settings"},
    {"NeitherKnown", nullptr, nullptr, ""},
    {"RelativeHomeIsNoHome", nullptr, "home", ""},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SettingsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, FollowsTheUsualConfigurationHome)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(settingsPath(c.configHome, c.home), c.path);
}

INSTANTIATE_TEST_SUITE_P(Homes, SettingsPath, ::testing::ValuesIn(pathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Compares field by field; a field added to the settings must be added here as well, or these
// tests will not notice when it is lost.
bool same(const RememberedSettings& a, const RememberedSettings& b)
{
    return a.options.aspect == b.options.aspect && a.options.filter == b.options.filter &&
           a.options.fullscreen == b.options.fullscreen && a.window.x == b.window.x && a.window.y == b.window.y;
}

TEST(SettingsFile, RoundTripsEveryCombination)
{
    for (const Aspect aspect : {Aspect::Monitor, Aspect::Square}) {
        for (const Filter filter : {Filter::Sharp, Filter::Nearest}) {
            for (const bool fullscreen : {false, true}) {
                // With two aspects, two filters and two switch values this makes 24 round trips. A
                // 0x0 window has to survive too, although the damaged texts below show 1x1 and
                // 100x100 being refused.
                for (const PixelSize window : {PixelSize{0, 0}, PixelSize{320, 240}, PixelSize{1283, 977}}) {
                    const RememberedSettings written{{aspect, filter, fullscreen}, window};
                    RememberedSettings read;
                    // The text goes along with a failure, to show which combination broke.
                    ASSERT_TRUE(parseSettings(formatSettings(written), read)) << formatSettings(written);
                    EXPECT_TRUE(same(read, written)) << formatSettings(written);
                }
            }
        }
    }
}

struct DamageCase {
    const char* name;
    const char* text;
};

// Most rows hold a single bad line. GoodLinesThenABadOne puts the fault last, after two lines that
// are valid by themselves, to catch a parser that stores values as it goes.
const DamageCase damageCases[] = {
    {"UnknownName", "colour red\n"},
    {"BadAspect", "aspect wide\n"},
    {"BadSwitch", "fullscreen maybe\n"},
    {"NoValue", "filter\n"},
    {"EmptyValue", "filter \n"},
    {"WindowTooSmall", "window 100x100\n"},
    {"WindowTooLarge", "window 99999x600\n"},
    {"WindowNotANumber", "window widex600\n"},
    {"WindowWithoutHeight", "window 800\n"},
    {"GoodLinesThenABadOne", "aspect 8:5\nfilter nearest\nwindow 1x1\n"},
    {"Binary", "\x01\x02\x03"},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedSettings : public ::testing::TestWithParam<DamageCase> {};

// A damaged file changes nothing, not even its good lines.
TEST_P(DamagedSettings, AreRefusedWhole)
{
    RememberedSettings settings;
    EXPECT_FALSE(parseSettings(GetParam().text, settings));
    // The object began as the default, so anything stored before the refusal would show here.
    EXPECT_TRUE(same(settings, RememberedSettings{}));
}

INSTANTIATE_TEST_SUITE_P(Texts, DamagedSettings, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(SettingsFile, CommentsBlankLinesAndMissingNamesKeepWhatWasThere)
{
    // Starts from given values rather than the defaults, so a parser that resets the names it does
    // not find would lose the 800x600 window.
    RememberedSettings settings{{Aspect::Square, Filter::Sharp, false}, {800, 600}};
    // The last line has no newline and must still count.
    ASSERT_TRUE(parseSettings("# a comment\n\nfilter nearest", settings));
    EXPECT_TRUE(same(settings, RememberedSettings{{Aspect::Square, Filter::Nearest, false}, {800, 600}}));
}

TEST(SettingsFile, IsWrittenWholeIntoAFolderMadeForItAndReadBack)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/quarvel-settings-XXXXXX";
    const std::string root = mkdtemp(pattern);
    // Neither "deeper" nor "quarvel" exists yet, so saving has to make both levels.
    const std::string path = root + "/deeper/quarvel/settings";
    const RememberedSettings written{{Aspect::Square, Filter::Nearest, true}, {1000, 700}};
    ASSERT_EQ(saveSettings(path, written), FILE_OK);
    RememberedSettings read;
    std::string complaint;
    loadSettings(path, read, complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_TRUE(same(read, written));
    // Nothing else beside it: the temporary file was renamed into place.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/deeper/quarvel"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings"});
    std::filesystem::remove_all(root);
}

// A change is written as a new file put in place of the old one, never into
// it: another name of the old file (a hard link) keeps the old settings.
TEST(SettingsFile, IsReplacedNotWrittenInPlace)
{
    char pattern[] = "/tmp/quarvel-settings-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string path = root + "/settings";
    const RememberedSettings first{{Aspect::Square, Filter::Nearest, true}, {1000, 700}};
    ASSERT_EQ(saveSettings(path, first), FILE_OK);
    // Both names now refer to one file. Writing into it would change what either name reads, while
    // a rename over path leaves "kept" with the old contents.
    std::filesystem::create_hard_link(path, root + "/kept");
    // Each field differs from the first settings, so the two files cannot be mistaken for each
    // other.
    const RememberedSettings second{{Aspect::Monitor, Filter::Sharp, false}, {640, 480}};
    ASSERT_EQ(saveSettings(path, second), FILE_OK);
    RememberedSettings kept, read;
    std::string complaint;
    loadSettings(root + "/kept", kept, complaint);
    loadSettings(path, read, complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_TRUE(same(kept, first)) << "the old file is untouched";
    EXPECT_TRUE(same(read, second));
    std::filesystem::remove_all(root);
}

// A missing file is the normal state before anything was saved, so it passes silently; a path that
// exists but cannot be read is reported.
TEST(SettingsFile, AMissingFileIsNoComplaintAnUnreadableOneIs)
{
    char pattern[] = "/tmp/quarvel-settings-XXXXXX";
    const std::string root = mkdtemp(pattern);
    RememberedSettings read;
    std::string complaint;
    loadSettings(root + "/none", read, complaint);
    EXPECT_EQ(complaint, "");
    // A directory in the file's place fails to read even for root, which a file with its
    // permissions taken away would not.
    std::filesystem::create_directory(root + "/settings");
    loadSettings(root + "/settings", read, complaint);
    // The ending is the system's text for EISDIR.
    EXPECT_EQ(complaint, "ignoring the settings in " + root + "/settings: Is a directory");
    // The same object went through both loads and must still hold the defaults.
    EXPECT_TRUE(same(read, RememberedSettings{}));
    std::filesystem::remove_all(root);
}

}  // namespace
