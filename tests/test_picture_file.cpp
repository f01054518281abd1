// Picture files: what a save writes and replaces, what a load shows and
// consumes, names in either case, and saves that fail (a directory in the
// way, a write cut short) without losing the earlier picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "headless_run.h"
#include "picture/picture_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/window_notices.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/render_scene.h"
#include "terrain_scene.h"
#include "test_scene.h"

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
    std::copy(bytes.begin(), bytes.begin() + SCREEN_BYTES, scene.screen.begin());
}

std::vector<std::uint8_t> screenBytes()
{
    return {scene.screen.begin(), scene.screen.end()};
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
        headlessSetDumps(dump.string(), "", scene.screen, {});
        headlessExitWhenKeysRunOut(true);
        loadPicture(scene);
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
        EXPECT_TRUE(savePicture(scene)) << c.what;
        EXPECT_EQ(readBytes(directory / c.written), pattern(99)) << c.what;
        EXPECT_EQ(entries(), std::set<std::string>{c.written}) << c.what;
        EXPECT_EQ(headlessBeepCount(), 0) << c.what;
    }
}

TEST_F(PictureTest, SaveUsesTheFileName)
{
    scene.settings.fileName = "second";
    fillScreen(pattern(5));
    EXPECT_TRUE(savePicture(scene));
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

TEST_F(PictureTest, StoredAndReadPicturesFollowTheSaveAndLoadRules)
{
    struct Case {
        const char* what;
        const char* existing;  // a file already there, or nullptr
        std::size_t existingSize;
        bool readable;        // readPicture finds 64,000 bytes before the store
        const char* written;  // the name that holds the picture afterwards
    };
    const Case cases[] = {
        {"a new picture", nullptr, 0, false, "OPENED.RAW"},
        {"a short file is no picture and is replaced", "OPENED.RAW", 63999, false, "OPENED.RAW"},
        {"a longer file gives its first 64,000 bytes", "OPENED.RAW", 64001, true, "OPENED.RAW"},
        {"the same name in lower case is replaced", "opened.raw", 64000, true, "opened.raw"},
    };
    std::array<std::uint8_t, SCREEN_BYTES> read{};
    const std::vector<std::uint8_t> picture = pattern(42);
    for (const Case& c : cases) {
        for (const auto& name : entries())
            fs::remove(directory / name);
        if (c.existing != nullptr)
            writeBytes(directory / c.existing, pattern(3, c.existingSize));
        EXPECT_EQ(readPicture("OPENED", read), c.readable) << c.what;
        if (c.readable) {
            const std::vector<std::uint8_t> first = pattern(3, SCREEN_BYTES);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), first.begin())) << c.what;
        }
        ASSERT_TRUE(
            storePicture("OPENED", std::span<const std::uint8_t, SCREEN_BYTES>(picture.data(), SCREEN_BYTES)))
            << c.what;
        EXPECT_EQ(entries(), std::set<std::string>{c.written}) << c.what;
        ASSERT_TRUE(readPicture("opened", read)) << c.what;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), picture.begin())) << c.what;
        EXPECT_EQ(headlessBeepCount(), 0) << c.what;
    }
}

// Several entries match the name in some case: only plain files count, the
// exact spelling NAME.RAW wins, else the first of the names in byte order
// (strcmp), and the save replaces the very file the load shows. Each set is
// made in both orders, since folders list names in the order of creation,
// its reverse or neither, depending on the file system.
TEST_F(PictureTest, SpellingChosenWhateverTheListingOrder)
{
    enum Kind { picture, folder, fifo };
    struct Entry {
        const char* name;
        Kind kind;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* chosen;
    };
    const Case cases[] = {
        {"two spellings: the first in byte order",
         {{"quarvel.raw", picture}, {"Quarvel.Raw", picture}},
         "Quarvel.Raw"},
        {"three spellings: the exact one",
         {{"quarvel.raw", picture}, {"QUARVEL.RAW", picture}, {"Quarvel.Raw", picture}},
         "QUARVEL.RAW"},
        {"a folder beside a picture is passed over",
         {{"quarvel.raw", folder}, {"Quarvel.Raw", picture}},
         "Quarvel.Raw"},
        {"a folder of the exact spelling is passed over",
         {{"QUARVEL.RAW", folder}, {"quarvel.raw", picture}},
         "quarvel.raw"},
        {"a FIFO is passed over", {{"Quarvel.Raw", fifo}, {"quarvel.raw", picture}}, "quarvel.raw"},
    };
    const fs::path dump = home / ("spelling-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            const std::string what = std::string(c.what) + (reversed ? ", made in reverse" : "");
            for (const auto& name : entries())
                fs::remove_all(directory / name);
            std::vector<Entry> order = c.entries;
            if (reversed)
                std::reverse(order.begin(), order.end());
            std::map<std::string, std::vector<std::uint8_t>> pictures;
            for (const Entry& entry : order) {
                if (entry.kind == picture) {
                    pictures[entry.name] = pattern(static_cast<std::uint8_t>(pictures.size() * 40 + 1));
                    writeBytes(directory / entry.name, pictures[entry.name]);
                } else if (entry.kind == folder) {
                    fs::create_directory(directory / entry.name);
                } else {
                    ASSERT_EQ(mkfifo((directory / entry.name).c_str(), 0600), 0);
                }
            }
            const std::set<std::string> names = entries();

            EXPECT_TRUE(pictureExists("QUARVEL")) << what;
            const auto shown = screenAtTheViewersWait(dump);
            fs::remove(dump);
            ASSERT_GE(shown.size(), std::size_t{SCREEN_BYTES}) << what << ": no picture shown";
            EXPECT_TRUE(std::equal(pictures[c.chosen].begin(), pictures[c.chosen].end(), shown.begin()))
                << what << ": L shows another file than " << c.chosen;

            fillScreen(pattern(200));
            EXPECT_TRUE(savePicture(scene)) << what;
            EXPECT_EQ(entries(), names) << what << ": the save made no new name";
            for (const auto& [name, bytes] : pictures)
                EXPECT_EQ(readBytes(directory / name), name == c.chosen ? pattern(200) : bytes)
                    << what << ": " << name;
        }
    }
}

// Where only a folder matches, the picture counts as missing and a save
// writes NAME.RAW beside it.
TEST_F(PictureTest, NoPlainSpellingSavesUnderTheExactName)
{
    fs::create_directory(directory / "quarvel.raw");
    EXPECT_FALSE(pictureExists("QUARVEL"));
    fillScreen(pattern(9));
    headlessSetKeys(ESC);
    EXPECT_TRUE(savePicture(scene));
    EXPECT_EQ(headlessBeepCount(), 0);
    EXPECT_EQ(readBytes(directory / "QUARVEL.RAW"), pattern(9));
    EXPECT_TRUE(fs::is_directory(directory / "quarvel.raw"));
}

// Kept as they are: a folder (or anything else that is not a plain file)
// under the picture's exact name counts as missing for L, one beep and the
// panel again at once; a save onto it fails like any other, a beep and a wait,
// where any key tries again and Esc gives up.
TEST(PictureKept, AFolderUnderTheExactNameIsNoPicture)
{
    const auto beeps = [](const HeadlessRun& run) {
        int count = 0;
        for (std::size_t at = run.err.find("beep"); at != std::string::npos;
             at = run.err.find("beep", at + 1))
            ++count;
        return count;
    };
    const std::string fileNameRow = repeatKey(DOWN, 11) + ENTER + "QUARVEL" + ENTER;
    struct Case {
        const char* what;
        std::string keys;
        int beeps;
    };
    const Case cases[] = {
        {"L", "L", 1},
        {"the Filename row saves, Esc gives up", fileNameRow + ESC, 1},
        {"the Filename row saves, a key tries again", fileNameRow + "x" + ESC, 2},
    };
    for (const Case& c : cases) {
        const auto directory = freshDirectory();
        fs::create_directory(directory / "QUARVEL.RAW");
        const auto run = runHeadless(directory, c.keys);
        EXPECT_EQ(run.status, 3) << c.what << ": back at the menu, waiting for keys";
        EXPECT_EQ(beeps(run), c.beeps) << c.what;
        EXPECT_TRUE(fs::is_directory(directory / "QUARVEL.RAW")) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator{}), 1) << c.what;
    }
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
        loadPicture(scene);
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
        EXPECT_FALSE(savePicture(scene)) << "keys of " << c.keys.size();
        EXPECT_EQ(headlessBeepCount(), c.beeps) << "keys of " << c.keys.size();
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(PictureTest, CompletedRenderIsSaved)
{
    fillMap(100);
    EXPECT_TRUE(renderQuickView(scene));
    EXPECT_EQ(readBytes(directory / "QUARVEL.RAW"), screenBytes());
    EXPECT_EQ(entries(), std::set<std::string>{"QUARVEL.RAW"});
}

TEST_F(PictureTest, StoppedRenderWritesNoFile)
{
    fillMap(100);
    headlessInjectKey(1000, 'x');
    EXPECT_FALSE(renderQuickView(scene));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(headlessBeepCount(), 0);
}

// What a failed save or load tells the user (the desktop shows it; the
// headless backend only keeps it): the file, the reason, what a key does.
// Each failure is reported once per beep and ended when the beep (and the
// wait) is over.
TEST_F(PictureTest, AFailureNamesTheFileAndTheReasonUntilItsWaitEnds)
{
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& directory);
        bool save;
        std::string text;
    };
    const Case cases[] = {
        {"SaveOverADirectory", [](const fs::path& d) { fs::create_directory(d / "QUARVEL.RAW"); }, true,
         "cannot save QUARVEL.RAW: Is a directory; any key retries, Esc gives up"},
        {"SaveUnderANameHoldingASlash", [](const fs::path&) { scene.settings.fileName = "F/X"; }, true,
         "cannot save F/X.RAW: a picture name cannot hold '/'; any key retries, Esc gives up"},
        {"LoadANameHoldingASlash", [](const fs::path&) { scene.settings.fileName = "../X"; }, false,
         "cannot load ../X.RAW: a picture name cannot hold '/'"},
        {"LoadMissing", [](const fs::path&) {}, false, "no picture QUARVEL.RAW"},
        {"LoadShort", [](const fs::path& d) { writeBytes(d / "quarvel.raw", pattern(1, 63999)); }, false,
         "quarvel.raw is not a picture: 63999 bytes, a picture has 64000"},
        {"LoadDirectory", [](const fs::path& d) { fs::create_directory(d / "QUARVEL.RAW"); }, false,
         "cannot load QUARVEL.RAW: Is a directory"},
    };
    for (const Case& c : cases) {
        const fs::path here = freshDirectory();
        fs::current_path(here);
        writeBytes(here / "F", {1});
        scene.settings.fileName = "QUARVEL";
        c.prepare(here);
        headlessReset();
        headlessSetKeys(ESC);
        const std::uint64_t before = WindowNotices.failures;
        if (c.save)
            EXPECT_FALSE(savePicture(scene)) << c.name;
        else
            loadPicture(scene);
        EXPECT_EQ(WindowNotices.failures, before + 1) << c.name;
        EXPECT_EQ(headlessBeepCount(), 1) << c.name;
        EXPECT_EQ(WindowNotices.failure, c.text) << c.name;
        EXPECT_FALSE(WindowNotices.failing) << c.name;  // the wait is over
        fs::current_path(directory);
    }
}
