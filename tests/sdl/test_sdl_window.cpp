// test_sdl_window.cpp -- the whole desktop program on the dummy driver: a
// failed save or load shown on standard error, in the title and in a banner
// over the picture (and nowhere in screen memory); the display variables;
// the settings it remembers between runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "sdl_process.h"

namespace fs = std::filesystem;

namespace {

// Each test starts a program as a child process in a directory of its own, waits for it under a
// time limit and judges it from outside: exit status, standard error and the files it leaves. Most
// go through a driver that plays a named scenario and can write the window, its title and screen
// memory to a capture directory; the display-variable tests run the desktop program itself and end
// it with a signal. The settings tests run the driver twice over one configuration directory, so
// there the order of the runs is part of the test. Their environments are all built by adding to
// this list.
const std::vector<std::string> DUMMY_DISPLAY = {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                                "SDL_AUDIODRIVER=dummy"};

// The first list is taken by value, so the shared DUMMY_DISPLAY stays as it is and each run gets
// its own extended copy.
std::vector<std::string> with(std::vector<std::string> environment, const std::vector<std::string>& more)
{
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

// A file that is missing or cannot be opened gives an empty string and no error, so the comparison
// in the caller is what fails.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of standard error that are the program's own ("quarvel: ...").
std::vector<std::string> programLines(const std::string& err)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        // Without a final newline `end` is npos, and the count `end - start` is still larger than
        // what is left, so substr takes the rest and an unfinished last line counts too.
        const std::string line = err.substr(start, end - start);
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("quarvel: ", 0) == 0)
            lines.push_back(line);
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return lines;
}

// The palette holds three bytes per colour, so index 2 reads bytes 6, 7 and 8. The result is
// opaque alpha, red, green, blue from the top byte down, the layout of the captured pixels.
std::uint32_t widened(const std::string& palette, std::uint8_t index)
{
    const auto component = [&](int c) {
        return std::uint32_t{
            widenComponent(static_cast<std::uint8_t>(palette[index * 3u + static_cast<unsigned>(c)]))};
    };
    return 0xFF000000u | component(0) << 16 | component(1) << 8 | component(2);
}

const std::string SAVE_FAILURE =
    "cannot save QUARVEL.RAW: Read-only file system; any key retries, Esc gives up";

// The keys of the driver's savereadonly scenario, as quarvel-headless reads them.
std::string saveKeys()
{
    std::string keys;
    // The pair is built from characters because a literal beginning with a zero byte would end
    // there and add nothing. Eleven pairs give 22 bytes before the first return.
    for (int i = 0; i < 11; ++i)
        keys += std::string{'\0', 'P'};
    return keys + "\rQUARVEL\r";
}

TEST(FailureBanner, ASaveIntoAReadOnlyFolderIsShownOverThePictureAndNowhereInScreenMemory)
{
    // The captures need a directory of their own: the program's working directory is the one that
    // cannot be written, and it must still be empty at the end.
    const fs::path directory = freshSdlDirectory();
    const fs::path capture = freshSdlDirectory();
    // Square pixels and nearest: the picture is an exact multiple of the
    // screen, so every window pixel has one screen pixel behind it.
    const pid_t child = startProcess(
        directory, {QUARVEL_SDL_DRIVER, "savereadonly", "close", capture.string()},
        with(DUMMY_DISPLAY, {"QUARVEL_NO_CONFIG=1", "QUARVEL_ASPECT=8:5", "QUARVEL_FILTER=nearest"}), {},
        true);
    const ProcessRun run = finishProcess(child, directory, 60.0);
    ASSERT_TRUE(run.finished) << run.err;
    // This status has to be looked at before the check for 0, or a machine that cannot make the
    // mount would report a failure where it should skip.
    if (run.status == READ_ONLY_UNAVAILABLE)
        GTEST_SKIP() << "no read-only mount can be made here (neither a mount nor a user namespace)";
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(programLines(run.err), std::vector<std::string>{"quarvel: " + SAVE_FAILURE});
    EXPECT_EQ(slurp(capture / "title.txt"), "Quarvel v1.1 - " + SAVE_FAILURE);
    // The failed save must not leave even an empty or partial file behind.
    EXPECT_EQ(directoryEntries(directory), std::vector<std::string>{});

    const std::string frameBytes = slurp(capture / "frame.argb");
    // The frame begins with width and height as two 32-bit numbers, followed by four bytes per
    // pixel. A 960 x 600 window would give 8 + 2,304,000 bytes. The length is checked before each
    // copy, so a short file stops the test and is not read past its end.
    ASSERT_GE(frameBytes.size(), 8u);
    std::uint32_t size[2];
    std::memcpy(size, frameBytes.data(), sizeof size);
    const int width = static_cast<int>(size[0]);
    const int height = static_cast<int>(size[1]);
    ASSERT_EQ(frameBytes.size(), 8u + std::size_t{size[0]} * size[1] * 4);
    std::vector<std::uint32_t> pixels(std::size_t{size[0]} * size[1]);
    std::memcpy(pixels.data(), frameBytes.data() + 8, pixels.size() * 4);

    const std::string shown = slurp(capture / "screen.bin");
    // The dump is screen memory followed directly by the palette, which is why the palette starts
    // at SCREEN_BYTES.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(SCREEN_BYTES + PALETTE_BYTES));
    const std::string palette = shown.substr(SCREEN_BYTES);
    const PictureRect picture = letterboxRect(width, height, Aspect::Square);
    // The comparison below depends on whole multiples: with a fractional scale the division could
    // pick another screen pixel than the renderer did.
    ASSERT_EQ(picture.w % SCREEN_WIDTH, 0);
    ASSERT_EQ(picture.h % SCREEN_HEIGHT, 0);
    // The banner's height depends on how many lines the message wraps to, so the rectangle is
    // worked out from the same message the program shows.
    const PictureRect banner = bannerRect(picture, static_cast<int>(bannerLines(SAVE_FAILURE).size()));
    ASSERT_GT(banner.h, 0);
    long mismatches = 0;
    long bannerText = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                pixels[static_cast<std::size_t>(y) * size[0] + static_cast<std::size_t>(x)];
            const bool inPicture =
                x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
            // The banner is taken to span the picture's full width and to reach its bottom edge,
            // so its top is the only limit to test.
            const bool inBanner = inPicture && y >= banner.y;
            // Pixels beside or above and below the picture are expected to be opaque black.
            std::uint32_t expected = 0xFF000000u;
            if (inBanner) {
                // Banner pixels are not compared with screen memory; pure white ones are counted
                // as text, so a banner drawn without its message still fails.
                bannerText += pixel == 0xFFFFFFFFu;
                continue;
            }
            if (inPicture) {
                // Integer division maps a block of window pixels to one screen pixel: at a scale
                // of 3, offsets 0, 1 and 2 give column 0 and offset 3 gives column 1.
                const int sx = (x - picture.x) * SCREEN_WIDTH / picture.w;
                const int sy = (y - picture.y) * SCREEN_HEIGHT / picture.h;
                expected = widened(palette, static_cast<std::uint8_t>(
                                                shown[static_cast<std::size_t>(sy * SCREEN_WIDTH + sx)]));
            }
            mismatches += pixel != expected;
        }
    }
    EXPECT_EQ(mismatches, 0) << "window pixels outside the banner that are not screen memory's";
    EXPECT_GT(bannerText, 0) << "the banner shows no text";

    // The same keys headless, where the save fails too: the same screen and palette.
    const fs::path headless = freshSdlDirectory();
    // A directory with the picture's name cannot be opened as a file for writing, so this save
    // fails without a read-only mount.
    fs::create_directory(headless / "QUARVEL.RAW");
    // The stream is a temporary that closes at the end of the statement, so the keys are on disk
    // before the program starts.
    std::ofstream(capture / "keys", std::ios::binary) << saveKeys();
    const pid_t reference = startProcess(headless,
                                         {QUARVEL_HEADLESS, "--keys", (capture / "keys").string(),
                                          "--dump-screen", (capture / "headless.bin").string()},
                                         {}, {});
    const ProcessRun referenceRun = finishProcess(reference, headless, 60.0);
    ASSERT_EQ(referenceRun.status, 3)
        << referenceRun.err;  // waiting at the failed save when the keys ran out
    // `shown` was captured while the banner was up, so equality proves the banner is not in screen
    // memory. Comparing inside EXPECT_TRUE keeps a failure from printing both binary dumps.
    EXPECT_TRUE(slurp(capture / "headless.bin") == shown) << "screen memory differs from the headless run's";
}

TEST(FailureBanner, AMissingPictureIsNamedOnStandardError)
{
    // The new directory is empty, so the load finds no picture.
    const fs::path directory = freshSdlDirectory();
    const pid_t child = startProcess(directory, {QUARVEL_SDL_DRIVER, "loadmissing", "close"},
                                     with(DUMMY_DISPLAY, {"QUARVEL_NO_CONFIG=1"}), {});
    const ProcessRun run = finishProcess(child, directory, 60.0);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(programLines(run.err), std::vector<std::string>{"quarvel: no picture QUARVEL.RAW"});
}

// The real program with its environment, ended by SIGTERM at the panel.
ProcessRun runAtThePanel(const fs::path& directory, const std::vector<std::string>& environment)
{
    const pid_t child = startProcess(directory, {QUARVEL_DESKTOP_PROGRAM}, environment, {});
    // The wait lets the program reach the panel; a signal sent too early could end it before it is
    // ready to exit with status 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(child, SIGTERM);
    return finishProcess(child, directory, 5.0);
}

TEST(DisplayVariables, EachBadValueIsNamedOnALineOfItsOwn)
{
    const fs::path directory = freshSdlDirectory();
    const ProcessRun run = runAtThePanel(
        directory,
        with(DUMMY_DISPLAY, {"QUARVEL_NO_CONFIG=1", "QUARVEL_ASPECT=wide", "QUARVEL_FILTER=blurry"}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    // The whole of standard error is compared, not just the program's own lines, so an extra
    // message from elsewhere or a changed order fails as well.
    EXPECT_EQ(run.err,
              "quarvel: QUARVEL_ASPECT=wide is not understood; it takes 4:3, 8:5, 16:10 or square\n"
              "quarvel: QUARVEL_FILTER=blurry is not understood; it takes sharp or nearest\n");
    // A newline in a value is shown as '?': still one line each.
    const ProcessRun broken =
        runAtThePanel(directory, with(DUMMY_DISPLAY, {"QUARVEL_NO_CONFIG=1", "QUARVEL_ASPECT=4:3\nx"}));
    ASSERT_TRUE(broken.finished);
    EXPECT_EQ(broken.err,
              "quarvel: QUARVEL_ASPECT=4:3?x is not understood; it takes 4:3, 8:5, 16:10 or square\n");
}

class RememberedSettingsRun : public ::testing::Test {
   protected:
    fs::path config = freshSdlDirectory();
    // Built from `config`, which must therefore stay declared before it: members are initialised
    // in the order of declaration.
    fs::path file = config / "quarvel" / "settings";

    fs::path capture = freshSdlDirectory();

    // Each call has a new working directory, so the configuration directory is the one thing that
    // carries over from run to run. The capture directory is shared too, and a later run's capture
    // is the one a test then reads.
    ProcessRun drive(const char* scenario, std::vector<std::string> extra = {})
    {
        const fs::path directory = freshSdlDirectory();
        extra.push_back("XDG_CONFIG_HOME=" + config.string());
        const pid_t child =
            startProcess(directory, {QUARVEL_SDL_DRIVER, scenario, "close", capture.string()},
                         with(DUMMY_DISPLAY, extra),
                         {"QUARVEL_NO_CONFIG", "QUARVEL_ASPECT", "QUARVEL_FILTER", "QUARVEL_FULLSCREEN"});
        return finishProcess(child, directory, 60.0);
    }
};

TEST_F(RememberedSettingsRun, AWindowKeyIsKeptAndTheNextRunStartsFromIt)
{
    ProcessRun run = drive("aspectkey");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(slurp(file).find("aspect 8:5\n"), std::string::npos) << slurp(file);
    // Shift+F12 in the next run: the file then holds both, so that run began at 8:5.
    run = drive("filterkey");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string kept = slurp(file);
    EXPECT_NE(kept.find("aspect 8:5\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("filter nearest\n"), std::string::npos) << kept;
    EXPECT_EQ(programLines(run.err), std::vector<std::string>{});
    // Written whole and renamed into place: no temporary file stays.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(config / "quarvel"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings"});
}

// The size of the window as the driver captured it.
std::pair<std::uint32_t, std::uint32_t> capturedSize(const fs::path& capture)
{
    const std::string frame = slurp(capture / "frame.argb");
    std::uint32_t size[2] = {0, 0};
    if (frame.size() >= sizeof size)
        std::memcpy(size, frame.data(), sizeof size);
    return {size[0], size[1]};
}

TEST_F(RememberedSettingsRun, TheRememberedWindowSizeIsTheFirstWhereItFits)
{
    // The configuration directory starts empty, and opening a stream does not create missing
    // folders.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "window 700x500\n";
    ProcessRun run = drive("panelcapture");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(capturedSize(capture), std::make_pair(700u, 500u));
    // Larger than the dummy display's 1024 x 768: the largest multiple that fits.
    std::ofstream(file) << "window 2000x1500\n";
    run = drive("panelcapture");
    ASSERT_EQ(run.status, 0) << run.err;
    // 960 x 720 is three times 320 x 240; four times would be 1280 x 960 and would not fit.
    EXPECT_EQ(capturedSize(capture), std::make_pair(960u, 720u));
}

TEST_F(RememberedSettingsRun, ADamagedFileIsIgnoredWithOneLineAndReplacedAtTheNextChange)
{
    fs::create_directories(file.parent_path());
    // The aspect line is valid by itself and only the window line is not, so the test shows that
    // one bad line discards the whole file.
    std::ofstream(file) << "aspect 8:5\nwindow 2x2\n";
    const ProcessRun run = drive("aspectkey");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(programLines(run.err),
              std::vector<std::string>{"quarvel: ignoring the settings in " + file.string() +
                                       ": the file is damaged; it is written anew at the next change"});
    // Started from the defaults (4:3), so F12 made it 8:5; the window line is gone.
    const std::string kept = slurp(file);
    EXPECT_NE(kept.find("aspect 8:5\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("window 2x2"), std::string::npos) << kept;
}

TEST_F(RememberedSettingsRun, NoConfigStartsFromTheDefaultsAndWritesNothing)
{
    ProcessRun run = drive("aspectkey", {"QUARVEL_NO_CONFIG=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Not even the program's own subfolder may be created.
    EXPECT_TRUE(fs::is_empty(config));
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "garbage\n";
    run = drive("aspectkey", {"QUARVEL_NO_CONFIG=1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(file), "garbage\n");  // neither read (no complaint) nor written
    EXPECT_EQ(programLines(run.err), std::vector<std::string>{});
}

}  // namespace
