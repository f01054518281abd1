// test_sdl_display.cpp -- the desktop's display options from its environment
// and its settings file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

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
constexpr DisplayOptions FROM_FILE{Aspect::Square, Filter::Nearest, true};
const std::string BAD_ASPECT = "QUARVEL_ASPECT=wide is not understood; it takes 4:3, 8:5, 16:10 or square";
const std::string BAD_FILTER = "QUARVEL_FILTER=blurry is not understood; it takes sharp or nearest";
const std::string BAD_FULLSCREEN =
    "QUARVEL_FULLSCREEN=maybe is not understood; it takes 1, yes, on, true, 0, no, off or false";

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

INSTANTIATE_TEST_SUITE_P(Values, Options, ::testing::ValuesIn(optionsCases),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

TEST(Switch, NoConfigTakesTheYesAndNoWords)
{
    std::vector<std::string> rejected;
    EXPECT_TRUE(readSwitch("QUARVEL_NO_CONFIG", "1", false, rejected));
    EXPECT_TRUE(readSwitch("QUARVEL_NO_CONFIG", "Yes", false, rejected));
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", "0", true, rejected));
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", nullptr, false, rejected));
    EXPECT_TRUE(rejected.empty());
    EXPECT_FALSE(readSwitch("QUARVEL_NO_CONFIG", "please", false, rejected));
    EXPECT_EQ(rejected, std::vector<std::string>{
                            "QUARVEL_NO_CONFIG=please is not understood; it takes 1, yes, on, true, 0, no, off or false"});
}

}  // namespace
