// test_presentation.cpp -- how the windowed backends show the screen: the
// letterboxed picture, the sharp-scaling image and the first window size.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/presentation.h"

namespace {

struct LetterboxCase {
    const char* name;
    int width, height;
    Aspect aspect;
    PictureRect picture;
};

const LetterboxCase letterboxCases[] = {
    {"Monitor1000x600", 1000, 600, Aspect::Monitor, {100, 0, 800, 600}},
    {"MonitorExact960x720", 960, 720, Aspect::Monitor, {0, 0, 960, 720}},
    {"MonitorMinimum320x240", 320, 240, Aspect::Monitor, {0, 0, 320, 240}},
    {"MonitorTall800x800", 800, 800, Aspect::Monitor, {0, 100, 800, 600}},
    {"MonitorWide1920x1080", 1920, 1080, Aspect::Monitor, {240, 0, 1440, 1080}},
    {"MonitorHighDpi3200x2400", 3200, 2400, Aspect::Monitor, {0, 0, 3200, 2400}},
    {"MonitorOdd1001x601", 1001, 601, Aspect::Monitor, {100, 0, 801, 601}},
    {"MonitorOddTall641x1000", 641, 1000, Aspect::Monitor, {0, 259, 641, 481}},
    {"Square1000x600", 1000, 600, Aspect::Square, {20, 0, 960, 600}},
    {"SquareExact1280x800", 1280, 800, Aspect::Square, {0, 0, 1280, 800}},
    {"SquareInMonitorWindow960x720", 960, 720, Aspect::Square, {0, 60, 960, 600}},
    {"SquareMinimum320x240", 320, 240, Aspect::Square, {0, 20, 320, 200}},
};

void PrintTo(const LetterboxCase& c, std::ostream* os)
{
    *os << c.name;
}

class Letterbox : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, CentresTheLargestPictureOfTheAspect)
{
    const LetterboxCase& c = GetParam();
    const PictureRect picture = letterboxRect(c.width, c.height, c.aspect);
    EXPECT_EQ(picture.x, c.picture.x);
    EXPECT_EQ(picture.y, c.picture.y);
    EXPECT_EQ(picture.w, c.picture.w);
    EXPECT_EQ(picture.h, c.picture.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Letterbox, ::testing::ValuesIn(letterboxCases),
                         [](const ::testing::TestParamInfo<LetterboxCase>& info) {
                             return std::string(info.param.name);
                         });

struct SharpCase {
    const char* name;
    PictureRect picture;
    int maxWidth, maxHeight;
    PixelSize size;
};

const SharpCase sharpCases[] = {
    // 5 x 6 per pixel is the monitor's own shape: no linear step at all.
    {"Monitor1600x1200IsExact", {0, 0, 1600, 1200}, 16384, 16384, {1600, 1200}},
    {"Monitor800x600RoundsUp", {100, 0, 800, 600}, 16384, 16384, {960, 600}},
    {"Monitor960x720", {0, 0, 960, 720}, 16384, 16384, {960, 800}},
    {"Square1280x800IsExact", {0, 0, 1280, 800}, 16384, 16384, {1280, 800}},
    {"Tiny", {0, 0, 100, 60}, 16384, 16384, {320, 200}},
    {"KeptWithinTheRenderersLimit", {0, 0, 8000, 6000}, 4096, 4096, {3840, 4000}},
};

void PrintTo(const SharpCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharpTarget : public ::testing::TestWithParam<SharpCase> {};

TEST_P(SharpTarget, IsTheSmallestMultipleCoveringThePicture)
{
    const SharpCase& c = GetParam();
    const PixelSize size = sharpTargetSize(c.picture, c.maxWidth, c.maxHeight);
    EXPECT_EQ(size.x, c.size.x);
    EXPECT_EQ(size.y, c.size.y);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SharpTarget, ::testing::ValuesIn(sharpCases),
                         [](const ::testing::TestParamInfo<SharpCase>& info) {
                             return std::string(info.param.name);
                         });

struct WindowCase {
    const char* name;
    PictureRect usable;
    Aspect aspect;
    PixelSize size;
};

const WindowCase windowCases[] = {
    {"Desktop2560x1440Gets5x", {0, 0, 2560, 1410}, Aspect::Monitor, {1600, 1200}},
    {"Desktop1920x1080Gets4x", {0, 0, 1920, 1050}, Aspect::Monitor, {1280, 960}},
    {"Desktop1920x1200Exactly5x", {0, 0, 1920, 1200}, Aspect::Monitor, {1600, 1200}},
    {"Desktop1366x768Gets3x", {0, 0, 1366, 740}, Aspect::Monitor, {960, 720}},
    {"SmallDesktopStill3x", {0, 0, 800, 600}, Aspect::Monitor, {960, 720}},
    {"UnknownDesktop3x", {0, 0, 0, 0}, Aspect::Monitor, {960, 720}},
    {"SquarePixels1920x1050Gets5x", {0, 0, 1920, 1050}, Aspect::Square, {1600, 1000}},
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FirstWindow, IsTheLargestMultipleThatFits)
{
    const WindowCase& c = GetParam();
    const PixelSize size = firstWindowSize(c.usable, c.aspect);
    EXPECT_EQ(size.x, c.size.x);
    EXPECT_EQ(size.y, c.size.y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FirstWindow, ::testing::ValuesIn(windowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
