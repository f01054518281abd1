// test_sdl_frame.cpp -- the drawn window read back from the renderer (dummy
// video driver, software renderer): the colours and the letterbox, the
// window's keys, its smallest size, and what the window draws over the
// picture (the banner of a failed file operation, the caret, the flight's
// frame-rate readout) or hides (the pointer).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window_notices.h"
#include "sdl_events.h"

// The screen the tests draw and the window shows.
static std::array<std::uint8_t, SCREEN_BYTES> testScreen{};

namespace {

// Four palette entries whose red, green and blue all differ, so that a
// swapped or dropped channel shows.
struct Swatch {
    std::uint8_t index;
    std::uint8_t red, green, blue;  // 6-bit
};
constexpr Swatch SWATCHES[] = {{10, 63, 0, 32}, {20, 5, 40, 20}, {30, 33, 1, 60}, {40, 12, 50, 7}};

std::uint32_t argb(const Swatch& swatch)
{
    return 0xFF000000u | std::uint32_t{widenComponent(swatch.red)} << 16 |
           std::uint32_t{widenComponent(swatch.green)} << 8 | widenComponent(swatch.blue);
}

std::uint32_t at(const Frame& frame, int x, int y)
{
    return frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                        static_cast<std::size_t>(x)];
}

void pushKeyDown(SDL_Scancode scancode, Uint16 mod)
{
    SDL_Event event = keyDownEvent(scancode, mod);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Let the window take its events (a resize, a key) and settle.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        pumpEvents();
        SDL_Delay(5);
    }
}

Frame capture()
{
    settle();
    Frame frame;
    EXPECT_TRUE(videoCapture(frame)) << SDL_GetError();
    return frame;
}

// The window shown as the graphics phase has it, the screen in quadrants of
// the four swatches (with a band of one-pixel stripes in the top left one,
// where the two filters differ), in a 1000 x 600 window: a 4:3 picture of
// 800 x 600 with 100 black columns each side.
class DrawnWindow : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(detectVga());
        setGraphicsMode(testScreen);
    }
    static void TearDownTestSuite() { restoreTextMode(); }
    void SetUp() override
    {
        std::array<std::uint8_t, PALETTE_BYTES> palette{};
        for (const Swatch& swatch : SWATCHES) {
            palette[swatch.index * 3u] = swatch.red;
            palette[swatch.index * 3u + 1] = swatch.green;
            palette[swatch.index * 3u + 2] = swatch.blue;
        }
        loadPalette(palette);
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                testScreen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
                    SWATCHES[(y < SCREEN_HEIGHT / 2 ? 0 : 2) + (x < SCREEN_WIDTH / 2 ? 0 : 1)].index;
        }
        for (int y = 20; y < 30; ++y) {
            for (int x = 1; x < SCREEN_WIDTH / 2; x += 2)
                testScreen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = SWATCHES[1].index;
        }
        SDL_SetWindowSize(videoWindow(), 1000, 600);
        settle();
    }
};

TEST_F(DrawnWindow, ShowsEachColourInsideThePictureAndBlackInTheLetterbox)
{
    const Frame frame = capture();
    ASSERT_EQ(frame.width, 1000);
    ASSERT_EQ(frame.height, 600);
    const PictureRect picture = letterboxRect(frame.width, frame.height, Aspect::Monitor);
    ASSERT_EQ(picture.x, 100);
    // The middle of each quadrant.
    EXPECT_EQ(at(frame, picture.x + picture.w / 4, picture.h / 4), argb(SWATCHES[0]));
    EXPECT_EQ(at(frame, picture.x + picture.w * 3 / 4, picture.h / 4), argb(SWATCHES[1]));
    EXPECT_EQ(at(frame, picture.x + picture.w / 4, picture.h * 3 / 4), argb(SWATCHES[2]));
    EXPECT_EQ(at(frame, picture.x + picture.w * 3 / 4, picture.h * 3 / 4), argb(SWATCHES[3]));
    // The picture's corners belong to it; the columns beside it are black.
    EXPECT_EQ(at(frame, picture.x, 0), argb(SWATCHES[0]));
    EXPECT_EQ(at(frame, picture.x + picture.w - 1, frame.height - 1), argb(SWATCHES[3]));
    long lit = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < picture.x; ++x)
            lit += (at(frame, x, y) != 0xFF000000u) + (at(frame, frame.width - 1 - x, y) != 0xFF000000u);
    }
    EXPECT_EQ(lit, 0);
}

struct WindowKeyCase {
    const char* name;
    SDL_Scancode scancode;
    Uint16 mod;
};

const WindowKeyCase windowKeyCases[] = {
    {"F12SquarePixels", SDL_SCANCODE_F12, KMOD_NONE},
    {"ShiftF12Nearest", SDL_SCANCODE_F12, KMOD_LSHIFT},
    {"AltEnterFullscreen", SDL_SCANCODE_RETURN, KMOD_LALT},
};

void PrintTo(const WindowKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowKey : public DrawnWindow, public ::testing::WithParamInterface<WindowKeyCase> {};

// Pressed once the picture changes (its rectangle, its filtering or the
// window's size); pressed again it is back exactly as it was.
TEST_P(WindowKey, ChangesThePictureAndPressedAgainChangesItBack)
{
    const WindowKeyCase& c = GetParam();
    const Frame before = capture();
    pushKeyDown(c.scancode, c.mod);
    const Frame changed = capture();
    pushKeyDown(c.scancode, c.mod);
    const Frame after = capture();
    EXPECT_FALSE(changed.width == before.width && changed.height == before.height &&
                 changed.pixels == before.pixels);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_TRUE(after.pixels == before.pixels);
    EXPECT_FALSE(keyPressed());  // the window's keys never reach the program
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowKey, ::testing::ValuesIn(windowKeyCases),
                         [](const ::testing::TestParamInfo<WindowKeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DrawnWindow, SquarePixelsLeaveBlackBandsAboveAndBelowIn960x720)
{
    SDL_SetWindowSize(videoWindow(), 960, 720);
    pushKeyDown(SDL_SCANCODE_F12, KMOD_NONE);
    const Frame frame = capture();
    pushKeyDown(SDL_SCANCODE_F12, KMOD_NONE);
    settle();
    ASSERT_EQ(frame.height, 720);
    EXPECT_EQ(at(frame, 240, 59), 0xFF000000u);
    EXPECT_EQ(at(frame, 240, 63), argb(SWATCHES[0]));
    EXPECT_EQ(at(frame, 240, 656), argb(SWATCHES[2]));
    EXPECT_EQ(at(frame, 240, 660), 0xFF000000u);
}

// SDL forgets the smallest size of a window never shown; it is set after.
TEST_F(DrawnWindow, TheSmallestSizeHoldsOnceShown)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowMinimumSize(videoWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    SDL_SetWindowSize(videoWindow(), 100, 100);
    settle();
    SDL_GetWindowSize(videoWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

// Whether the cell (column, row) shows the caret: its bottom rows in the
// text colour (here black: entry 7 is not among the swatches), its top in
// the picture's colour.
bool caretShown(const Frame& frame, int column, int row)
{
    const PictureRect picture = letterboxRect(frame.width, frame.height, Aspect::Monitor);
    const int x = picture.x + ((column - 1) * 8 + 4) * picture.w / SCREEN_WIDTH;
    const int y = picture.y + ((row - 1) * 8 + 7) * picture.h / SCREEN_HEIGHT;
    return at(frame, x, y) == 0xFF000000u;
}

TEST_F(DrawnWindow, TheCaretBlinksAtTheInputCellAndLeavesScreenMemoryAlone)
{
    const auto screen = testScreen;
    WindowNotices.lineInput = true;
    WindowNotices.inputColumn = 29;
    WindowNotices.inputRow = 13;
    bool seenOn = false;
    bool seenOff = false;
    const auto start = std::chrono::steady_clock::now();
    while (!(seenOn && seenOff) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        const Frame frame = capture();
        (caretShown(frame, 29, 13) ? seenOn : seenOff) = true;
        EXPECT_FALSE(caretShown(frame, 30, 13));
    }
    WindowNotices.lineInput = false;
    EXPECT_TRUE(seenOn);
    EXPECT_TRUE(seenOff);
    EXPECT_FALSE(caretShown(capture(), 29, 13));
    EXPECT_TRUE(testScreen == screen);
}

TEST_F(DrawnWindow, TheBannerStaysAWhileAfterAFailureThatDoesNotWaitThenGoes)
{
    ::testing::internal::CaptureStderr();
    reportFileFailure("no picture NOPE.RAW");
    const Frame shown = capture();
    endFileFailure();
    const Frame stillShown = capture();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quarvel: no picture NOPE.RAW\n");
    EXPECT_EQ(shown.title, "Quarvel v1.1 - no picture NOPE.RAW");
    EXPECT_EQ(stillShown.title, shown.title);
    const PictureRect banner = bannerRect(letterboxRect(shown.width, shown.height, Aspect::Monitor), 1);
    EXPECT_EQ(at(shown, banner.x + 1, banner.y + 1), 0xFF900000u);
    Frame gone = capture();
    const auto start = std::chrono::steady_clock::now();
    while (gone.title != "Quarvel v1.1" &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        SDL_Delay(50);
        gone = capture();
    }
    EXPECT_EQ(gone.title, "Quarvel v1.1");
    EXPECT_EQ(at(gone, banner.x + 1, banner.y + 1), argb(SWATCHES[2]));
}

TEST_F(DrawnWindow, ThePointerHidesWhenIdleAndShowsWhenTheMouseMoves)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    settle();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    const auto start = std::chrono::steady_clock::now();
    while (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        settle();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    settle();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Fullscreen hides it at once.
    pushKeyDown(SDL_SCANCODE_F11, KMOD_NONE);
    settle();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    pushKeyDown(SDL_SCANCODE_F11, KMOD_NONE);
    settle();
}

TEST_F(DrawnWindow, TheFrameRateReadoutShowsInFlightWhenAskedAndLeavesScreenMemoryAlone)
{
    const auto screen = testScreen;
    // Three frames presented in the last second: "3 fps".
    const PictureRect readout = readoutRect(letterboxRect(1000, 600, Aspect::Monitor), 5);
    const auto whiteIn = [&](const Frame& frame) {
        int white = 0;
        for (int y = readout.y; y < readout.y + readout.h; ++y)
            for (int x = readout.x; x < readout.x + readout.w; ++x)
                white += at(frame, x, y) == 0xFFFFFFFFu;
        return white;
    };
    holdMotionKeys(true);
    for (int i = 0; i < 3; ++i)
        presentFrame();
    const Frame off = capture();
    toggleFrameRate();
    const Frame on = capture();
    holdMotionKeys(false);
    const Frame landed = capture();
    toggleFrameRate();
    EXPECT_EQ(at(off, readout.x + 1, readout.y + 1), argb(SWATCHES[1])) << "off until asked for";
    EXPECT_EQ(at(on, readout.x + 1, readout.y + 1), 0xFF000000u);
    EXPECT_GT(whiteIn(on), 100) << "the digits and letters";
    EXPECT_EQ(at(on, readout.x - 1, readout.y + 1), argb(SWATCHES[1])) << "beside it the picture";
    EXPECT_EQ(at(landed, readout.x + 1, readout.y + 1), argb(SWATCHES[1])) << "only while flying";
    EXPECT_TRUE(testScreen == screen);
}

}  // namespace
