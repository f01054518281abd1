// test_sdl_display.cpp -- the desktop's display options from its environment.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace {

struct OptionsCase {
    const char* name;
    const char* aspect;
    const char* filter;
    const char* fullscreen;
    DisplayOptions options;
    const char* rejected;
};

const OptionsCase optionsCases[] = {
    {"NothingSet", nullptr, nullptr, nullptr, {Aspect::Monitor, Filter::Sharp, false}, nullptr},
    {"EmptyValues", "", "", "", {Aspect::Monitor, Filter::Sharp, false}, nullptr},
    {"SquarePixels", "8:5", nullptr, nullptr, {Aspect::Square, Filter::Sharp, false}, nullptr},
    {"SquareByName", "Square", nullptr, nullptr, {Aspect::Square, Filter::Sharp, false}, nullptr},
    {"MonitorAspect", "4:3", nullptr, nullptr, {Aspect::Monitor, Filter::Sharp, false}, nullptr},
    {"Nearest", nullptr, "NEAREST", nullptr, {Aspect::Monitor, Filter::Nearest, false}, nullptr},
    {"FullscreenYes", nullptr, nullptr, "1", {Aspect::Monitor, Filter::Sharp, true}, nullptr},
    {"FullscreenOff", nullptr, nullptr, "off", {Aspect::Monitor, Filter::Sharp, false}, nullptr},
    {"AllSet", "16:10", "nearest", "yes", {Aspect::Square, Filter::Nearest, true}, nullptr},
    {"BadAspectKeepsDefault", "wide", "nearest", nullptr, {Aspect::Monitor, Filter::Nearest, false},
     "QUARVEL_ASPECT"},
    {"BadFilterKeepsDefault", nullptr, "blurry", nullptr, {Aspect::Monitor, Filter::Sharp, false},
     "QUARVEL_FILTER"},
    {"BadFullscreenKeepsDefault", nullptr, nullptr, "maybe", {Aspect::Monitor, Filter::Sharp, false},
     "QUARVEL_FULLSCREEN"},
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, ComeFromTheEnvironmentValues)
{
    const OptionsCase& c = GetParam();
    const char* rejected = nullptr;
    const DisplayOptions options = readDisplayOptions(c.aspect, c.filter, c.fullscreen, &rejected);
    EXPECT_EQ(options.aspect, c.options.aspect);
    EXPECT_EQ(options.filter, c.options.filter);
    EXPECT_EQ(options.fullscreen, c.options.fullscreen);
    EXPECT_EQ(rejected == nullptr ? std::string() : std::string(rejected),
              c.rejected == nullptr ? std::string() : std::string(c.rejected));
}

INSTANTIATE_TEST_SUITE_P(Values, Options, ::testing::ValuesIn(optionsCases),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

}  // namespace
