// test_presentation.cpp -- how the windowed backends show the screen: the
// letterboxed picture, the sharp-scaling image, the first window size, the
// banner and the frame-rate readout.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "platform/presentation.h"

namespace {

// Window geometry and overlay text are checked against tables of worked cases: where the picture
// lies in a window, how large the image for sharp scaling is, how large the first window opens,
// how a message is broken into lines and where the overlays sit. Each table row holds the inputs
// and the expected result, and a parameterised test passes the inputs to one function and
// compares. The picture is 320 x 200 pixels, shown 4:3 for Aspect::Monitor and 16:10 for
// Aspect::Square. The cases share no state and may run in any order.
struct LetterboxCase {
    const char* name;
    int width, height;
    Aspect aspect;
    PictureRect picture;
};

// The picture fills one side of the window and is centred along the other. Sizes round to the
// nearest pixel and margins drop a half: 641 x 1000 gives a height of 480.75, so 481, and a margin
// of 519 / 2 = 259.5, so 259.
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

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const LetterboxCase& c, std::ostream* os)
{
    *os << c.name;
}

class Letterbox : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, CentresTheLargestPictureOfTheAspect)
{
    const LetterboxCase& c = GetParam();
    const PictureRect picture = letterboxRect(c.width, c.height, c.aspect);
    // The fields are compared one by one, so a failure names the one that is off.
    EXPECT_EQ(picture.x, c.picture.x);
    EXPECT_EQ(picture.y, c.picture.y);
    EXPECT_EQ(picture.w, c.picture.w);
    EXPECT_EQ(picture.h, c.picture.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Letterbox, ::testing::ValuesIn(letterboxCases),
                         [](const ::testing::TestParamInfo<LetterboxCase>& info) {
                             // The name becomes part of the test's name, so within a table it must
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

struct SharpCase {
    const char* name;
    PictureRect picture;
    int maxWidth, maxHeight;
    PixelSize size;
};

// Width and height are rounded up separately to multiples of 320 and 200: 800 x 600 is 2.5 by 3,
// so 3 by 3, or 960 x 600. The limit takes precedence over covering the picture: with 4096 at
// most, 12 x 320 = 3840 and 20 x 200 = 4000 are the largest multiples left.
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

// usable is the part of the desktop a window may take, borders what the frame adds around the
// picture, and size the expected picture without that frame.
struct WindowCase {
    const char* name;
    PictureRect usable;
    WindowBorders borders;
    Aspect aspect;
    PixelSize size;
};

// A title bar of 37 pixels and a one-pixel frame, as a common desktop draws.
constexpr WindowBorders FRAMED{37, 1, 1, 1};
constexpr WindowBorders BARE{0, 0, 0, 0};

// Multiples are of 320 x 240, or 320 x 200 with square pixels. FRAMED adds 38 rows, so 3x needs
// 720 + 38 = 758 and no longer fits in 728, whereas an exact fit, 1200 in 1200, is accepted. The
// result stays between 1x and 5x even where the desktop is smaller or has room for more, and a
// desktop of size 0 gets 3x.
const WindowCase windowCases[] = {
    {"Screen800x600Gets2x", {0, 0, 800, 600}, BARE, Aspect::Monitor, {640, 480}},
    {"Screen800x600FramedGets2x", {0, 0, 800, 600}, FRAMED, Aspect::Monitor, {640, 480}},
    // 1366 x 768 less a 40-pixel panel: 3x fits only without a title bar.
    {"Laptop1366x768LessPanelBareGets3x", {0, 0, 1366, 728}, BARE, Aspect::Monitor, {960, 720}},
    {"Laptop1366x768LessPanelFramedGets2x", {0, 0, 1366, 728}, FRAMED, Aspect::Monitor, {640, 480}},
    {"Desktop1920x1080Gets4x", {0, 0, 1920, 1040}, FRAMED, Aspect::Monitor, {1280, 960}},
    {"Desktop2560x1440Gets5x", {0, 0, 2560, 1410}, FRAMED, Aspect::Monitor, {1600, 1200}},
    {"Desktop3840x2160Gets5x", {0, 0, 3840, 2120}, FRAMED, Aspect::Monitor, {1600, 1200}},
    {"Desktop1920x1200Exactly5xBare", {0, 0, 1920, 1200}, BARE, Aspect::Monitor, {1600, 1200}},
    {"Desktop1920x1200FramedGets4x", {0, 0, 1920, 1200}, FRAMED, Aspect::Monitor, {1280, 960}},
    {"Tiny400x300Gets1x", {0, 0, 400, 300}, BARE, Aspect::Monitor, {320, 240}},
    {"SmallerThan1xStill1x", {0, 0, 300, 200}, FRAMED, Aspect::Monitor, {320, 240}},
    {"UnknownDesktop3x", {0, 0, 0, 0}, FRAMED, Aspect::Monitor, {960, 720}},
    {"SquarePixels1920x1050Gets5x", {0, 0, 1920, 1050}, BARE, Aspect::Square, {1600, 1000}},
    {"SquarePixels1366x728FramedGets3x", {0, 0, 1366, 728}, FRAMED, Aspect::Square, {960, 600}},
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FirstWindow, IsTheLargestMultipleThatFitsWithItsBorders)
{
    const WindowCase& c = GetParam();
    const PixelSize size = firstWindowSize(c.usable, c.borders, c.aspect);
    EXPECT_EQ(size.x, c.size.x);
    EXPECT_EQ(size.y, c.size.y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FirstWindow, ::testing::ValuesIn(windowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

struct BannerCase {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
};

// A line holds 38 characters. It breaks at the last space that fits, and that space is dropped:
// "cannot save QUARVEL.RAW: Read-only" is 34 long, and " file" would make it 39. A word longer
// than a line is cut at 38. Nineteen single letters with their spaces take 37, so four lines show
// 76 letters and the rest of the text is left out.
const BannerCase bannerCases[] = {
    {"Short", "no picture QUARVEL.RAW", {"no picture QUARVEL.RAW"}},
    {"BrokenAtSpaces",
     "cannot save QUARVEL.RAW: Read-only file system; any key retries, Esc gives up",
     {"cannot save QUARVEL.RAW: Read-only", "file system; any key retries, Esc", "gives up"}},
    {"ExactlyOneLine", "12345678901234567890123456789012345678", {"12345678901234567890123456789012345678"}},
    {"ALongWordIsCut",
     "1234567890123456789012345678901234567890",
     {"12345678901234567890123456789012345678", "90"}},
    {"AtMostFourLines",
     "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v "
     "w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r",
     {"a b c d e f g h i j k l m n o p q r s", "t u v w x y z a b c d e f g h i j k l",
      "m n o p q r s t u v w x y z a b c d e", "f g h i j k l m n o p q r s t u v w x"}},
};

void PrintTo(const BannerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Banner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(Banner, BreaksItsTextIntoLinesOfTheScreensCells)
{
    EXPECT_EQ(bannerLines(GetParam().text), GetParam().lines);
}

// The prefix makes this suite "Texts/Banner", which keeps it apart from the plain "Banner" suite
// of the test below, although both use the same name in the source.
INSTANTIATE_TEST_SUITE_P(Texts, Banner, ::testing::ValuesIn(bannerCases),
                         [](const ::testing::TestParamInfo<BannerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Banner, LiesAcrossTheBottomOfThePictureScaledAsItIs)
{
    // 3 lines are 32 of the screen's 200 rows.
    const PictureRect onScreen = bannerRect({0, 0, 320, 200}, 3);
    EXPECT_EQ(onScreen.y, 168);
    EXPECT_EQ(onScreen.h, 32);
    // The window's picture is 3 times as tall as the screen, so the banner's 32 rows become 96 and
    // its top, row 168, becomes 504. Across, it takes the picture's own left edge and width.
    const PictureRect inWindow = bannerRect({100, 0, 800, 600}, 3);
    EXPECT_EQ(inWindow.x, 100);
    EXPECT_EQ(inWindow.w, 800);
    EXPECT_EQ(inWindow.y, 504);
    EXPECT_EQ(inWindow.h, 96);
}

TEST(FrameRateReadout, CountsTheFramesOfTheLastSecondAtTheTopRight)
{
    // Times are in nanoseconds.
    constexpr std::int64_t SECOND = 1'000'000'000;
    // The entries are not in order of time, with 0 at both ends, so the count must look at each
    // one by itself.
    const std::array<std::int64_t, 7> times{
        0, 5 * SECOND, 9 * SECOND, 9 * SECOND + 1, 9 * SECOND + 500, 10 * SECOND, 0};
    EXPECT_EQ(framesInLastSecond(times, 10 * SECOND), 3);  // 9 s exactly is a second ago: out
    // The window now ends one nanosecond earlier: the frame at 9 s comes in and the one at 10 s
    // lies in the future, so the count is 3 again but for different frames.
    EXPECT_EQ(framesInLastSecond(times, 10 * SECOND - 1), 3) << "9 s in, 10 s not yet";
    // The newest frame is two seconds old here, so nothing is counted.
    EXPECT_EQ(framesInLastSecond(times, 12 * SECOND), 0);
    EXPECT_EQ(frameRateText(61), "61 fps");
    // "61 fps" in screen pixels: 52 wide, 12 high, 2 in from the top and right.
    const PictureRect onScreen = readoutRect({0, 0, 320, 200}, 6);
    // x is 320 - 2 - 52 = 266. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((std::array{onScreen.x, onScreen.y, onScreen.w, onScreen.h}), (std::array{266, 2, 52, 12}));
    const PictureRect inWindow = readoutRect({100, 0, 800, 600}, 6);
    // Across, the scale is 800 / 320 = 2.5, and down it is 600 / 200 = 3. So x is 100 + 266 * 2.5
    // = 765 and the width 130, while the top becomes 6 and the height 36.
    EXPECT_EQ((std::array{inWindow.x, inWindow.y, inWindow.w, inWindow.h}), (std::array{765, 6, 130, 36}));
}

}  // namespace
