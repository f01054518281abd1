// Picture files: what a save writes and replaces, what a load shows and
// consumes, names in either case, and saves that fail (a directory in the
// way, a write cut short) without losing the earlier picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "headless_run.h"
#include "picture/picture_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/settings.h"
#include "shell/render_scene.h"
#include "terrain_scene.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in an empty directory of its own.
class PictureTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        home = fs::current_path();
        directory = freshDirectory();
        fs::current_path(directory);
    }
    void TearDown() override
    {
        fs::current_path(home);
        SceneTest::TearDown();
    }

    // The names in the directory.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path home;
    fs::path directory;
};

// 64,000 bytes (or `size`) of a pattern that starts at `first`.
std::vector<std::uint8_t> pattern(std::uint8_t first, std::size_t size = SCREEN_BYTES)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i * 7 + i / 320);
    return bytes;
}

void fillScreen(const std::vector<std::uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.begin() + SCREEN_BYTES, screenMemory.begin());
}

std::vector<std::uint8_t> screenBytes()
{
    return {screenMemory.begin(), screenMemory.end()};
}

// Run `body` in a child process and return its exit status (-1 on a signal).
template <typename Body>
int inChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int raw = 0;
    waitpid(child, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The screen and palette at loadPicture's wait for a key: the child runs out
// of keys there and dumps them. Empty when it did not wait.
std::vector<std::uint8_t> screenAtTheViewersWait(const fs::path& dump)
{
    const int status = inChild([&dump] {
        headlessSetKeys("");
        headlessSetDumps(dump.string(), "", {});
        headlessExitWhenKeysRunOut(true);
        loadPicture();
        return 0;
    });
    if (status != 3)
        return {};
    return readBytes(dump);
}

}  // namespace

TEST_F(PictureTest, SaveWritesExactlyTheScreen)
{
    struct Case {
        const char* what;
        const char* existing;  // a file already there, or nullptr
        std::size_t existingSize;
        const char* written;  // the name that holds the picture afterwards
    };
    const Case cases[] = {
        {"a new picture", nullptr, 0, "QUARVEL.RAW"},
        {"a longer file is replaced", "QUARVEL.RAW", 100000, "QUARVEL.RAW"},
        {"a shorter file is replaced", "QUARVEL.RAW", 10, "QUARVEL.RAW"},
        {"the same name in lower case is replaced", "quarvel.raw", 70000, "quarvel.raw"},
        {"the same name in mixed case is replaced", "Quarvel.Raw", 64000, "Quarvel.Raw"},
    };
    for (const Case& c : cases) {
        for (const auto& name : entries())
            fs::remove(directory / name);
        if (c.existing != nullptr)
            writeBytes(directory / c.existing, pattern(1, c.existingSize));
        fillScreen(pattern(99));
        EXPECT_TRUE(savePicture()) << c.what;
        EXPECT_EQ(readBytes(directory / c.written), pattern(99)) << c.what;
        EXPECT_EQ(entries(), std::set<std::string>{c.written}) << c.what;
        EXPECT_EQ(headlessBeepCount(), 0) << c.what;
    }
}

TEST_F(PictureTest, SaveUsesTheFileName)
{
    SceneSettings.fileName = "second";
    fillScreen(pattern(5));
    EXPECT_TRUE(savePicture());
    EXPECT_EQ(entries(), std::set<std::string>{"second.RAW"});
    EXPECT_TRUE(pictureExists("second"));
    EXPECT_TRUE(pictureExists("SECOND"));
}

TEST_F(PictureTest, ExistsInEitherCase)
{
    struct Case {
        const char* file;
        const char* asked;
        bool exists;
    };
    const Case cases[] = {
        {"QUARVEL.RAW", "QUARVEL", true}, {"quarvel.raw", "QUARVEL", true},
        {"QUARVEL.RAW", "quarvel", true}, {"QUARVEL.RAWX", "QUARVEL", false},
        {"QUARVEL", "QUARVEL", false},    {"QUARVEL.RAW", "QUARVE", false},
    };
    for (const Case& c : cases) {
        for (const auto& name : entries())
            fs::remove(directory / name);
        writeBytes(directory / c.file, pattern(0, 10));
        EXPECT_EQ(pictureExists(c.asked), c.exists) << c.file << " asked as " << c.asked;
    }
    for (const auto& name : entries())
        fs::remove(directory / name);
    fs::create_directory(directory / "QUARVEL.RAW");
    EXPECT_FALSE(pictureExists("QUARVEL")) << "a directory is no picture";
}

TEST_F(PictureTest, LoadShowsThePictureUnderTheRenderPalette)
{
    struct Case {
        const char* file;
        std::size_t size;
    };
    const Case cases[] = {
        {"QUARVEL.RAW", 64000}, {"quarvel.raw", 64000}, {"QUARVEL.RAW", 64001}, {"QUARVEL.RAW", 100000}};
    const auto palette = buildRenderPalette('G');
    for (const Case& c : cases) {
        for (const auto& name : entries())
            fs::remove(directory / name);
        writeBytes(directory / c.file, pattern(3, c.size));
        const auto dump = screenAtTheViewersWait(home / ("viewer-" + std::to_string(getpid())));
        ASSERT_EQ(dump.size(), std::size_t{SCREEN_BYTES + PALETTE_BYTES}) << c.file << " " << c.size;
        // The first 64,000 bytes, and nothing beyond them.
        EXPECT_TRUE(std::equal(dump.begin(), dump.begin() + SCREEN_BYTES, pattern(3).begin()))
            << c.file << " " << c.size;
        EXPECT_TRUE(std::equal(dump.begin() + SCREEN_BYTES, dump.end(), palette.begin()))
            << c.file << " " << c.size;
        fs::remove(home / ("viewer-" + std::to_string(getpid())));
    }
}

TEST_F(PictureTest, LoadTakesTheWholeKey)
{
    struct Case {
        std::string keys;
        std::size_t left;
    };
    // A plain extended key shown whole is in the file-fault table of loads.
    const Case cases[] = {{"x", 0}, {"xy", 1}, {RIGHT + "y", 1}, {ESC + ESC, 1}};
    writeBytes(directory / "QUARVEL.RAW", pattern(3));
    for (const Case& c : cases) {
        headlessSetKeys(c.keys);
        loadPicture();
        EXPECT_EQ(headlessKeysLeft(), c.left) << "keys of " << c.keys.size();
        EXPECT_EQ(headlessBeepCount(), 0);
        EXPECT_FALSE(quitRequested());
    }
}

// Every key at a failed save's wait is one more attempt, until Esc or the end
// of the keys; an extended key is one key. (What each kind of fault leaves on
// disk is the file-fault table's.)
TEST_F(PictureTest, EachKeyAtAFailedSaveRetriesUntilEsc)
{
    struct Case {
        std::string keys;
        int beeps;
    };
    const Case cases[] = {{ESC, 1}, {"r" + ESC, 2}, {RIGHT + ESC, 2}, {"ab" + ESC, 3}, {"", 1}};
    fs::create_directory(directory / "QUARVEL.RAW");
    for (const Case& c : cases) {
        headlessReset();
        headlessSetKeys(c.keys);
        EXPECT_FALSE(savePicture()) << "keys of " << c.keys.size();
        EXPECT_EQ(headlessBeepCount(), c.beeps) << "keys of " << c.keys.size();
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(PictureTest, CompletedRenderIsSaved)
{
    fillMap(100);
    EXPECT_TRUE(renderQuickView());
    EXPECT_EQ(readBytes(directory / "QUARVEL.RAW"), screenBytes());
    EXPECT_EQ(entries(), std::set<std::string>{"QUARVEL.RAW"});
}

TEST_F(PictureTest, StoppedRenderWritesNoFile)
{
    fillMap(100);
    headlessInjectKey(1000, 'x');
    EXPECT_FALSE(renderQuickView());
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(headlessBeepCount(), 0);
}
