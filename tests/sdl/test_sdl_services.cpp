// test_sdl_services.cpp -- the desktop services in this process, on SDL's
// dummy video driver: keys through the event queue, the beep on the disk
// audio driver and without audio, and the CPU left idle while waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_events.h"
#include "sdl_process.h"

// The screen the tests draw and the window shows.
static std::array<std::uint8_t, SCREEN_BYTES> testScreen{};

namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pushKeyDown(SDL_Scancode scancode, Uint16 mod = KMOD_NONE)
{
    SDL_Event event = keyDownEvent(scancode, mod);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushAudioDeviceRemoved(SDL_AudioDeviceID device, bool capture)
{
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = device;
    removed.adevice.iscapture = capture ? 1 : 0;
    ASSERT_EQ(SDL_PushEvent(&removed), 1);
}

void pushText(const char* text)
{
    SDL_Event event = textEvent(text);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A shown window on the dummy driver, as the graphics phase has it.
class DesktopWindow : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(detectVga());
        setGraphicsMode(testScreen);
    }
    static void TearDownTestSuite() { restoreTextMode(); }
    void SetUp() override { discardKeys(); }
};

TEST_F(DesktopWindow, AnExtendedKeyIsZeroThenItsScanCode)
{
    pushKeyDown(SDL_SCANCODE_UP);
    idle();
    ASSERT_TRUE(keyPressed());
    EXPECT_EQ(readKey(), 0);
    EXPECT_TRUE(keyPressed());  // the scan code waits
    EXPECT_EQ(readKey(), 72);
    EXPECT_FALSE(keyPressed());
}

TEST_F(DesktopWindow, DiscardingDropsTheBufferAndAPendingScanCode)
{
    pushKeyDown(SDL_SCANCODE_DOWN);
    pushText("ab");
    idle();
    ASSERT_EQ(readKey(), 0);
    discardKeys();
    EXPECT_FALSE(keyPressed());
}

TEST_F(DesktopWindow, TheWindowsKeysNeverReachTheProgram)
{
    pushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
    pushKeyDown(SDL_SCANCODE_KP_ENTER, KMOD_LALT);
    pushKeyDown(SDL_SCANCODE_F11);
    pushKeyDown(SDL_SCANCODE_F11);
    pushKeyDown(SDL_SCANCODE_F12);
    pushKeyDown(SDL_SCANCODE_F12, KMOD_LSHIFT);
    pushKeyDown(SDL_SCANCODE_F12);
    pushKeyDown(SDL_SCANCODE_F12, KMOD_LSHIFT);
    idle();
    EXPECT_FALSE(keyPressed());
}

// Shift+F11 writes what the program last offered on standard error: the
// command that makes the picture again, or why there is none.
TEST_F(DesktopWindow, TheRemakeKeyWritesTheCommandOrWhyNot)
{
    struct Case {
        const char* command;
        const char* reason;
        const char* line;
    };
    const Case cases[] = {
        {"quarvel-render --seed 1 -o QUARVEL.png", "", "quarvel-render --seed 1 -o QUARVEL.png\n"},
        {"", "the picture was opened from a file",
         "quarvel: cannot remake this picture: the picture was opened from a file\n"},
    };
    for (const Case& c : cases) {
        offerRemake(c.command, c.reason);
        testing::internal::CaptureStderr();
        pushKeyDown(SDL_SCANCODE_F11, KMOD_LSHIFT);
        idle();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(keyPressed()) << "the window's key never reaches the program";
    }
}

TEST_F(DesktopWindow, TypingBeyondFifteenKeysIsLost)
{
    for (int i = 0; i < 20; ++i)
        pushText("k");
    idle();
    int keys = 0;
    while (keyPressed() && keys < 30) {
        EXPECT_EQ(readKey(), 'k');
        ++keys;
    }
    EXPECT_EQ(keys, KEY_QUEUE_SIZE);
}

// A long operation's batch of keyboard tests runs the countdown out like the
// single calls would, so a key typed before it is seen by it.
TEST_F(DesktopWindow, ABatchOfPollsSeesAKeyTypedBeforeIt)
{
    EXPECT_TRUE(keyFreeFor(0));
    EXPECT_TRUE(keyFreeFor(349521));
    pushText("k");
    SDL_Delay(2);  // past the interval between event pumps
    EXPECT_FALSE(keyFreeFor(349521));
    EXPECT_TRUE(keyPressed());
    EXPECT_EQ(readKey(), 'k');
    EXPECT_TRUE(keyFreeFor(5));
}

TEST_F(DesktopWindow, ReadKeyWaitsForTheKey)
{
    pushText("q");
    EXPECT_EQ(readKey(), 'q');
}

// Idle at a menu for 5 seconds must leave the CPU alone.
TEST_F(DesktopWindow, WaitingAtAMenuUsesLittleCpu)
{
    const double before = processCpuSeconds(getpid());
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < 5.0) {
        testScreen[0] = 15;  // a menu pass redraws its cursor mark
        if (!keyPressed())
            idle();
    }
    const double used = processCpuSeconds(getpid()) - before;
    RecordProperty("cpu_seconds_per_5s", std::to_string(used));
    EXPECT_LT(used, 0.5);
}

std::vector<std::int16_t> readSamples(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class Beep : public ::testing::Test {
   protected:
    void TearDown() override
    {
        soundShutdown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("ALSA_CARD");
    }
};

TEST_F(Beep, IsHalfASecondOf500HertzOnTheDiskDriver)
{
    const fs::path file = freshSdlDirectory() / "tone.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    beep();
    const double waited = secondsSince(start);
    ASSERT_NE(soundDevice(), 0u) << SDL_GetError();
    const SDL_AudioSpec format = soundFormat();
    ASSERT_EQ(format.format, AUDIO_S16SYS);
    ASSERT_EQ(format.channels, 1);
    // Let the device write out what is queued, and a little silence after.
    const auto drainStart = std::chrono::steady_clock::now();
    while (SDL_GetQueuedAudioSize(soundDevice()) > 0 && secondsSince(drainStart) < 5.0)
        SDL_Delay(10);
    SDL_Delay(100);
    soundShutdown();

    const std::vector<std::int16_t> samples = readSamples(file);
    std::size_t sounding = 0;
    std::size_t halves = 0;
    int lastSign = 0;
    for (const std::int16_t sample : samples) {
        if (sample == 0)
            continue;
        ++sounding;
        const int sign = sample > 0 ? 1 : -1;
        if (sign != lastSign)
            ++halves;
        lastSign = sign;
    }
    const double seconds = static_cast<double>(sounding) / format.freq;
    const double hertz = static_cast<double>(halves) / 2.0 / seconds;
    RecordProperty("tone_seconds", std::to_string(seconds));
    RecordProperty("tone_hertz", std::to_string(hertz));
    RecordProperty("beep_wait_seconds", std::to_string(waited));
    EXPECT_NEAR(seconds, 0.5, 0.005);
    EXPECT_NEAR(hertz, 500.0, 10.0);
    EXPECT_GE(waited, 0.5);
}

TEST_F(Beep, WithoutAudioIsASilentHalfSecond)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    beep();
    const double waited = secondsSince(start);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    RecordProperty("silent_beep_seconds", std::to_string(waited));
    EXPECT_EQ(soundDevice(), 0u);
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 1.0);
    EXPECT_EQ(printed, "");
}

// ALSA with a card that is not there: its library would print eight lines
// of its own; the program says one, once.
TEST_F(Beep, WithoutASoundDeviceOneLineOfOursAndNoneOfAlsas)
{
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "QuarvelNoSuchCard", 1);
    ::testing::internal::CaptureStderr();
    beep();
    beep();
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (soundDevice() != 0)
        GTEST_SKIP() << "ALSA's default device plays through a sound server here";
    EXPECT_EQ(said.rfind("quarvel: no sound device (", 0), 0u) << said;
    EXPECT_NE(said.find("); the beep is a silent pause\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

TEST_F(Beep, ARemovedDeviceIsClosedAndLaterBeepsAreSilent)
{
    const fs::path file = freshSdlDirectory() / "tone.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    beep();
    const SDL_AudioDeviceID device = soundDevice();
    ASSERT_NE(device, 0u);

    pushAudioDeviceRemoved(device, false);
    pumpEvents();
    EXPECT_EQ(soundDevice(), 0u);

    const auto start = std::chrono::steady_clock::now();
    beep();
    EXPECT_GE(secondsSince(start), 0.5);
    EXPECT_EQ(soundDevice(), 0u);  // not opened again
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(Beep, ACaptureDeviceGoingAwayLeavesOursAlone)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (freshSdlDirectory() / "tone.raw").c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    beep();
    const SDL_AudioDeviceID device = soundDevice();
    ASSERT_NE(device, 0u);
    pushAudioDeviceRemoved(device, true);
    pumpEvents();
    EXPECT_EQ(soundDevice(), device);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
