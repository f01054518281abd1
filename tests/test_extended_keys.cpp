// Extended keys at every kind of wait: an extended key is two bytes, 0 and
// its scan code, and is always taken whole. Its scan code is never read as
// a key of its own, even when it is 0 or the code of Esc, Enter or Backspace.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// The scan codes that would mean something were they read as plain keys.
constexpr std::uint8_t SCAN_CODES[] = {0, KEY_ESC, KEY_ENTER, KEY_BACKSPACE};

// Keys that move the cursor from row 2 down to `row`.
std::string toRow(int row)
{
    return repeatKey(DOWN, row - 2);
}

// What the folder holds before the run.
enum class Folder { empty, picture, blockedName };

// One kind of wait: the keys that reach it, what the extended key must
// amount to there, and keys after it that show whether the whole key and
// nothing more was taken.
struct Wait {
    const char* name;
    Folder folder;
    std::string reach;
    // What the extended key does there: nothing (the menu, the light editor
    // and line input pass over extended keys), or what any plain key does
    // (a wait for a key: the hold, the viewer, a failed save).
    bool actsAsAnyKey;
    std::string then;
};

const Wait WAITS[] = {
    {"Menu", Folder::empty, "", false, DOWN},
    {"LightEditor", Folder::empty, toRow(10) + ENTER, false, ENTER},
    {"FileName", Folder::empty, toRow(13) + ENTER + "AB", false, "C" + ENTER},
    {"Hold", Folder::empty, toRow(17) + ENTER + DOWN + ENTER, true, "P"},
    {"PictureView", Folder::picture, "L", true, DOWN},
    {"FailedSave", Folder::blockedName, toRow(13) + ENTER + "BLOCKED" + ENTER, true, ESC + DOWN},
};

// Test names say which wait; so does the parameter in a failure.
void PrintTo(const Wait& wait, std::ostream* os)
{
    *os << wait.name;
}

// Everything a run leaves: its status and messages, the screen with its
// palette, the map and every file of its folder.
struct Outcome {
    int status;
    std::string out, err;
    std::vector<std::uint8_t> screen, map;
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool operator==(const Outcome&) const = default;
};

Outcome runIn(Folder folder, const std::string& keys)
{
    const fs::path directory = freshDirectory();
    if (folder == Folder::picture) {
        std::vector<std::uint8_t> picture(SCREEN_BYTES);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<std::uint8_t>(i % 167);
        writeBytes(directory / "QUARVEL.RAW", picture);
    } else if (folder == Folder::blockedName) {
        fs::create_directory(directory / "BLOCKED.RAW");  // no save can replace it
    }
    const HeadlessRun run = runHeadless(
        directory, keys, {"--clock", "00:00:00.00", "--dump-screen", ".screen", "--dump-map", ".map"});
    Outcome outcome{
        run.status, run.out, run.err, readBytes(directory / ".screen"), readBytes(directory / ".map"), {}};
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("."))
            outcome.files[name] =
                entry.is_regular_file() ? readBytes(entry.path()) : std::vector<std::uint8_t>{};
    }
    return outcome;
}

class ExtendedKeyAtWait : public testing::TestWithParam<std::tuple<Wait, std::uint8_t>> {};

}  // namespace

// 0 and a scan code, then the keys after it: the same run as with no key at
// all where extended keys mean nothing, or with "x" where any key will do.
TEST_P(ExtendedKeyAtWait, IsTakenWholeAndTheNextKeyKept)
{
    const auto& [wait, scan] = GetParam();
    const std::string extended{'\0', static_cast<char>(scan)};
    const Outcome got = runIn(wait.folder, wait.reach + extended + wait.then);
    const Outcome want = runIn(wait.folder, wait.reach + (wait.actsAsAnyKey ? "x" : "") + wait.then);
    EXPECT_EQ(got.status, 3) << "the run ends waiting for more keys";
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.err, want.err) << "the beeps";
    EXPECT_TRUE(got.screen == want.screen) << "the screens differ";
    EXPECT_TRUE(got.map == want.map) << "the maps differ";
    EXPECT_TRUE(got.files == want.files) << "the files differ";
}

INSTANTIATE_TEST_SUITE_P(EveryWait, ExtendedKeyAtWait,
                         testing::Combine(testing::ValuesIn(WAITS), testing::ValuesIn(SCAN_CODES)),
                         [](const testing::TestParamInfo<ExtendedKeyAtWait::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "ScanCode" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The backend types a script as a user who waits for the program: the scan
// code of an extended key comes with its 0, and the key after it only when
// the program waits again, whatever the scan code is.
TEST(HeadlessTypist, TypesAnExtendedKeyAsOne)
{
    for (const std::uint8_t scan : {std::uint8_t{0}, KEY_ESC, KEY_ENTER, KEY_BACKSPACE, SCAN_UP}) {
        headlessReset();
        headlessSetKeys(std::string{'\0', static_cast<char>(scan), '\0', 'H', 'x'});
        for (const std::uint8_t second : {scan, SCAN_UP}) {
            EXPECT_FALSE(keyPressed()) << int{scan} << ": nothing typed before the program waits";
            idle();
            ASSERT_TRUE(keyPressed()) << int{scan};
            EXPECT_EQ(readKey(), KEY_EXTENDED);
            EXPECT_TRUE(keyPressed()) << int{scan} << ": the scan code waits at once";
            EXPECT_EQ(readKey(), second);
        }
        EXPECT_FALSE(keyPressed()) << int{scan};
        idle();
        EXPECT_TRUE(keyPressed()) << int{scan};
        EXPECT_EQ(readKey(), 'x');
    }
    headlessReset();
}
