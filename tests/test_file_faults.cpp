// Picture files under injected faults: a write cut short by the file-size
// limit or a full disk, creation that fails, a crash in the middle of a save,
// and odd entries named like the picture. The faults are made so that they
// also fail as root, which ignores permissions. Every case checks the beep and
// the wait, that nothing on disk changed while the fault stood (the earlier
// picture byte-identical, no temporary file), and that the retry after the
// fault is lifted writes exactly the 64,000 screen bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "headless_run.h"
#include "picture/picture_file.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Everything under a directory: each entry's kind and, for a file, its size
// and a hash of its bytes. Symbolic links are listed, not followed.
using Snapshot = std::map<std::string, std::string>;

std::string fileEntry(const Bytes& bytes)
{
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211u;
    return "file of " + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

Snapshot snapshot(const fs::path& root)
{
    Snapshot entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "directory";
        } else if (fs::is_regular_file(status)) {
            entries[name] = fileEntry(readBytes(it->path()));
        } else {
            entries[name] = "other";
        }
    }
    return entries;
}

// `size` bytes that differ from any screen pattern used here.
Bytes oldPicture(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(200 + i % 13);
    return bytes;
}

Bytes screenBytes()
{
    return Bytes(scene.screen.begin(), scene.screen.end());
}

// Run `operation` on a program thread in lockstep; at the n-th wait for a key
// (n from 1) call atWait(n) before letting it go on. Returns the waits.
int runWithWaits(const std::function<void()>& operation, const std::function<void(int)>& atWait)
{
    headlessLockstep(true);
    std::thread program([&operation] {
        operation();
        headlessProgramFinished();
    });
    int waits = 0;
    while (headlessAwaitPause() != HeadlessPause::finished) {
        atWait(++waits);
        headlessResume();
    }
    program.join();
    headlessLockstep(false);
    return waits;
}

// Run `body` in a child process and return its wait status; the child exits
// 1 when one of its checks failed (the failure is printed as usual), 2 on an
// exception, else 0. It never returns into the test runner.
int inChild(const std::function<void()>& body)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        int status = 2;
        try {
            body();
            status = testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& error) {
            std::printf("exception: %s\n", error.what());
        }
        std::fflush(stdout);
        _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A fresh directory to work in, the screen filled with a picture, and the
// headless backend at its start.
class PictureFaults : public testing::Test {
   protected:
    void SetUp() override
    {
        home = fs::current_path();
        root = freshDirectory();
        fs::current_path(root);
        headlessReset();
        clearWriteFault();
        clearStepFaults();
        setDefaults(scene);
        for (std::size_t i = 0; i < scene.screen.size(); ++i)
            scene.screen[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 167);
        picture = screenBytes();
    }

    void TearDown() override
    {
        clearWriteFault();
        clearStepFaults();
        fs::current_path(home);
    }

    fs::path home;
    fs::path root;
    Bytes picture;  // the screen a save should write
};

// ---------------------------------------------------------------- saves

// A fault that makes the save fail until it is lifted. arrange and lift run
// in the process that saves, in the fixture's directory.
struct SaveFault {
    const char* name;
    const char* fileName;     // the name the save is given
    const char* picturePath;  // where the picture lands, under the fixture's directory
    bool earlierPicture;      // a picture of 64,000 other bytes is there first
    void (*arrange)(const fs::path& root);
    void (*lift)(const fs::path& root);
};

const SaveFault SAVE_FAULTS[] = {
    {"DirectoryNamedLikeThePicture", "QUARVEL", "QUARVEL.RAW", false,
     [](const fs::path& root) {
         fs::create_directory(root / "QUARVEL.RAW");
         writeBytes(root / "QUARVEL.RAW" / "inside", {1, 2, 3});
     },
     [](const fs::path& root) { fs::remove_all(root / "QUARVEL.RAW"); }},
    {"LinkIntoAMissingFolder", "QUARVEL", "pics/QUARVEL.RAW", false,
     [](const fs::path& root) { fs::create_symlink("pics/QUARVEL.RAW", root / "QUARVEL.RAW"); },
     [](const fs::path& root) { fs::create_directory(root / "pics"); }},
    {"LinkLoop", "QUARVEL", "real.raw", false,
     [](const fs::path& root) { fs::create_symlink("QUARVEL.RAW", root / "QUARVEL.RAW"); },
     [](const fs::path& root) {
         fs::remove(root / "QUARVEL.RAW");
         fs::create_symlink("real.raw", root / "QUARVEL.RAW");
     }},
    {"NameClimbsOutOfTheFolder", "../QUARVEL", "QUARVEL.RAW", false, [](const fs::path&) {},
     [](const fs::path&) { scene.settings.fileName = "QUARVEL"; }},
    {"NameFromTheRoot", "/tmp/QV", "QUARVEL.RAW", false, [](const fs::path&) {},
     [](const fs::path&) { scene.settings.fileName = "QUARVEL"; }},
    {"SyncFails", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectStepFault(SaveStep::sync, StepFault::fail, EIO); },
     [](const fs::path&) { clearStepFaults(); }},
    {"ModeCannotBeSet", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectStepFault(SaveStep::setMode, StepFault::fail, EPERM); },
     [](const fs::path&) { clearStepFaults(); }},
    {"CreationFails", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectStepFault(SaveStep::createUnnamed, StepFault::fail, ENOSPC); },
     [](const fs::path&) { clearStepFaults(); }},
    {"NamedCreationFails", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) {
         injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
         injectStepFault(SaveStep::createNamed, StepFault::fail, EDQUOT);
     },
     [](const fs::path&) { clearStepFaults(); }},
    {"LinkFails", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectStepFault(SaveStep::link, StepFault::fail, EMLINK); },
     [](const fs::path&) { clearStepFaults(); }},
    {"RenameFails", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectStepFault(SaveStep::rename, StepFault::fail, EIO); },
     [](const fs::path&) { clearStepFaults(); }},
    {"RenameFailsOnTheNamedPath", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) {
         injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
         injectStepFault(SaveStep::rename, StepFault::fail, EIO);
     },
     [](const fs::path&) { clearStepFaults(); }},
    {"WorkingDirectoryRemoved", "QUARVEL", "work/QUARVEL.RAW", false,
     [](const fs::path& root) {
         fs::create_directory(root / "work");
         fs::current_path(root / "work");
         fs::remove(root / "work");
     },
     [](const fs::path& root) {
         fs::create_directory(root / "work");
         fs::current_path(root / "work");
     }},
    {"DiskFullPartWay", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectWriteFault(30000, false); }, [](const fs::path&) { clearWriteFault(); }},
    {"DiskFullBeforeTheFirstByte", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectWriteFault(0, false); }, [](const fs::path&) { clearWriteFault(); }},
    {"DiskFullAtTheLastByte", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) { injectWriteFault(SCREEN_BYTES - 1, false); },
     [](const fs::path&) { clearWriteFault(); }},
    {"WriteCutShortByTheFileSizeLimit", "QUARVEL", "QUARVEL.RAW", true,
     [](const fs::path&) {
         // A soft limit below one picture; with SIGXFSZ ignored (as every
         // program sets it) the write that crosses it moves what fits and
         // the next one fails (EFBIG).
         protectFiles(false);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 40000;
         setrlimit(RLIMIT_FSIZE, &limit);
     },
     [](const fs::path&) {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
     }},
};

void PrintTo(const SaveFault& fault, std::ostream* out)
{
    *out << fault.name;
}

// What the user does at the save's waits: a first key retries with the fault
// still there; at the second wait the fault is lifted and the key retries, or
// the fault stays and Esc gives the save up.
enum class SecondWait { liftAndRetry, giveUp };

class SaveUnderFault : public PictureFaults,
                       public testing::WithParamInterface<std::tuple<SaveFault, SecondWait>> {};

TEST_P(SaveUnderFault, BeepsWaitsKeepsEverythingAndRetries)
{
    const auto& [fault, second] = GetParam();
    const Bytes earlier = oldPicture(SCREEN_BYTES);
    const int status = inChild([&, fault = fault, second = second] {
        if (fault.earlierPicture)
            writeBytes(root / fault.picturePath, earlier);
        scene.settings.fileName = fault.fileName;
        fault.arrange(root);
        const Snapshot before = snapshot(root);
        Snapshot lifted;
        // An extended key first: both of its codes belong to the wait.
        headlessSetKeys(UP + (second == SecondWait::liftAndRetry ? "y" : ESC));
        bool saved = false;
        const int waits = runWithWaits([&saved] { saved = savePicture(scene); },
                                       [&](int wait) {
                                           EXPECT_EQ(headlessBeepCount(), wait);
                                           EXPECT_EQ(snapshot(root), before) << "wait " << wait;
                                           EXPECT_TRUE(screenBytes() == picture) << "wait " << wait;
                                           if (wait == 2 && second == SecondWait::liftAndRetry) {
                                               fault.lift(root);
                                               lifted = snapshot(root);
                                           }
                                       });
        EXPECT_EQ(waits, 2);
        EXPECT_EQ(headlessKeysLeft(), 0u);
        if (second == SecondWait::liftAndRetry) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(headlessBeepCount(), 2);
            // The lifted state and the picture, nothing else.
            Snapshot expected = lifted;
            expected[fault.picturePath] = fileEntry(picture);
            EXPECT_EQ(snapshot(root), expected);
            EXPECT_EQ(fs::file_size(root / fault.picturePath), std::uintmax_t{SCREEN_BYTES});
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(snapshot(root), before);
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveUnderFault,
                         testing::Combine(testing::ValuesIn(SAVE_FAULTS),
                                          testing::Values(SecondWait::liftAndRetry, SecondWait::giveUp)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SecondWait::liftAndRetry ? "_Retry"
                                                                                         : "_GiveUp");
                         });

// Entries named like the picture that a save simply replaces, whatever the
// file held: the result is one regular file of exactly 64,000 bytes.
TEST_F(PictureFaults, SaveReplacesWhateverHoldsTheName)
{
    struct Case {
        const char* name;
        const char* entry;  // the entry the save must replace
        void (*arrange)();
    };
    const Case cases[] = {
        {"shorter file", "QUARVEL.RAW", [] { writeBytes("QUARVEL.RAW", oldPicture(SCREEN_BYTES - 1)); }},
        {"longer file", "QUARVEL.RAW", [] { writeBytes("QUARVEL.RAW", oldPicture(70000)); }},
        {"empty file", "QUARVEL.RAW", [] { writeBytes("QUARVEL.RAW", {}); }},
        {"lower case", "quarvel.raw", [] { writeBytes("quarvel.raw", oldPicture(SCREEN_BYTES)); }},
        {"fifo", "QUARVEL.RAW", [] { ASSERT_EQ(mkfifo("QUARVEL.RAW", 0644), 0); }},
    };
    for (const Case& c : cases) {
        const fs::path directory = root / c.name;
        fs::create_directory(directory);
        fs::current_path(directory);
        headlessReset();
        c.arrange();
        EXPECT_TRUE(savePicture(scene)) << c.name;
        EXPECT_EQ(headlessBeepCount(), 0) << c.name;
        EXPECT_EQ(snapshot(directory), (Snapshot{{c.entry, fileEntry(picture)}})) << c.name;
    }
}

// The machine dies part way through a save (the process is killed while the
// new file is half written): the earlier picture is untouched. An unnamed
// file leaves nothing; where the file system needs a named one, the stale
// file is never taken for a picture and the next save removes it and writes
// the whole picture.
TEST_F(PictureFaults, CrashInTheMiddleOfASave)
{
    const std::size_t cuts[] = {0, 1, 32000, SCREEN_BYTES - 1};
    for (const bool named : {false, true}) {
        for (const bool earlierPicture : {true, false}) {
            for (const std::size_t cut : cuts) {
                const std::string label = std::to_string(cut) +
                                          (earlierPicture ? " over a picture" : " alone") +
                                          (named ? " named" : " unnamed");
                const fs::path directory = root / label;
                fs::create_directory(directory);
                fs::current_path(directory);
                headlessReset();
                const Bytes earlier = oldPicture(SCREEN_BYTES);
                if (earlierPicture)
                    writeBytes("QUARVEL.RAW", earlier);
                std::copy(picture.begin(), picture.end(), scene.screen.begin());
                const int status = inChild([cut, named] {
                    if (named)
                        injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
                    injectWriteFault(cut, true);
                    savePicture(scene);
                });
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label;

                // Left behind: the earlier picture as it was and, named, one
                // stale file holding what was written before the crash.
                Snapshot left = snapshot(directory);
                const Bytes written(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(cut));
                std::string stale;
                for (const auto& [name, entry] : left)
                    if (name != "QUARVEL.RAW")
                        stale = name;
                EXPECT_EQ(stale.empty(), !named) << label;
                if (named) {
                    EXPECT_EQ(left[stale], fileEntry(written)) << label;
                }
                EXPECT_EQ(left.size(), (earlierPicture ? 1u : 0u) + (named ? 1u : 0u)) << label;
                if (earlierPicture) {
                    EXPECT_EQ(left["QUARVEL.RAW"], fileEntry(earlier)) << label;
                }

                // A stale file is no picture: without an earlier one there is
                // nothing to load.
                EXPECT_EQ(pictureExists("QUARVEL"), earlierPicture) << label;
                if (!earlierPicture) {
                    loadPicture(scene);
                    EXPECT_EQ(headlessBeepCount(), 1) << label;
                }

                // The next save writes the whole picture and removes the
                // stale file, which no living save holds.
                std::copy(picture.begin(), picture.end(), scene.screen.begin());
                EXPECT_TRUE(savePicture(scene)) << label;
                EXPECT_EQ(snapshot(directory), (Snapshot{{"QUARVEL.RAW", fileEntry(picture)}})) << label;
            }
        }
    }
}

// The whole program under the file-size limit, SIGXFSZ ignored by its parent
// or not: a completed render whose save is cut short beeps and waits; a key
// tries again, Esc gives the save up and the menu carries on. The earlier
// picture survives, nothing else is left, and a run without the limit saves
// the whole picture.
class FileSizeLimit : public PictureFaults, public testing::WithParamInterface<bool> {};

TEST_P(FileSizeLimit, RenderThroughTheProgramBeepsAndWaits)
{
    const bool ignoredByParent = GetParam();
    const Bytes earlier = oldPicture(SCREEN_BYTES);
    writeBytes(root / "QUARVEL.RAW", earlier);
    auto run = [&](const std::string& keys, bool limited) {
        writeBytes(root / ".keys", Bytes(keys.begin(), keys.end()));
        const pid_t child = fork();
        if (child == 0) {
            if (limited) {
                signal(SIGXFSZ, ignoredByParent ? SIG_IGN : SIG_DFL);  // the disposition crosses exec
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 30000;
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (!freopen(".stdout", "wb", stdout) || !freopen(".stderr", "wb", stderr))
                _exit(127);
            execl(QUARVEL_HEADLESS, QUARVEL_HEADLESS, "--keys", ".keys", "--clock", "00:00:00.00", nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        const Bytes err = readBytes(root / ".stderr");
        const std::string text(err.begin(), err.end());
        int beeps = 0;
        for (std::size_t at = text.find("beep"); at != std::string::npos; at = text.find("beep", at + 1))
            ++beeps;
        for (const char* scratch : {".keys", ".stdout", ".stderr"})
            fs::remove(root / scratch);
        return beeps;
    };
    // Create Map (row 17), Render (row 18); at the failed save's waits "x"
    // retries and Esc gives up; then Quit.
    const std::string createAndRender = repeatKey(UP, 4) + ENTER + DOWN + ENTER;
    EXPECT_EQ(run(createAndRender + "x" + ESC + ESC + ESC, true), 2);
    EXPECT_EQ(snapshot(root), (Snapshot{{"QUARVEL.RAW", fileEntry(earlier)}}));

    // Without the limit the render is saved and held until a key.
    EXPECT_EQ(run(createAndRender + "x" + ESC + ESC, false), 0);
    const Snapshot after = snapshot(root);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(fs::file_size(root / "QUARVEL.RAW"), std::uintmax_t{SCREEN_BYTES});
    EXPECT_NE(after.at("QUARVEL.RAW"), fileEntry(earlier));
}

INSTANTIATE_TEST_SUITE_P(Signal, FileSizeLimit, testing::Bool(),
                         [](const auto& info) { return info.param ? "IgnoredByTheParent" : "Default"; });

// ---------------------------------------------------------------- loads

// What loadPicture does with each kind of entry named like the picture: a
// whole picture is shown under the render palette until a key, anything else
// beeps once and returns at once (the menu then draws the panel again). Nothing may block: a FIFO is
// opened without waiting for a writer and refused.
TEST_F(PictureFaults, LoadTakesOnlyARegularFileOfAWholePicture)
{
    struct Case {
        const char* name;
        void (*arrange)();
        bool exists;  // pictureExists
        bool shown;   // shown until a key, no beep
    };
    const Case cases[] = {
        {"63,999 bytes", [] { writeBytes("QUARVEL.RAW", oldPicture(SCREEN_BYTES - 1)); }, true, false},
        {"64,000 bytes", [] { writeBytes("QUARVEL.RAW", oldPicture(SCREEN_BYTES)); }, true, true},
        {"70,000 bytes", [] { writeBytes("QUARVEL.RAW", oldPicture(70000)); }, true, true},
        {"empty", [] { writeBytes("QUARVEL.RAW", {}); }, true, false},
        {"lower case", [] { writeBytes("quarvel.raw", oldPicture(SCREEN_BYTES)); }, true, true},
        {"missing", [] {}, false, false},
        {"directory", [] { fs::create_directory("QUARVEL.RAW"); }, false, false},
        {"fifo", [] { ASSERT_EQ(mkfifo("QUARVEL.RAW", 0644), 0); }, false, false},
        {"symlink loop", [] { fs::create_symlink("QUARVEL.RAW", "QUARVEL.RAW"); }, false, false},
        {"dangling symlink", [] { fs::create_symlink("nowhere", "QUARVEL.RAW"); }, false, false},
        {"symlink to a picture",
         [] {
             writeBytes("elsewhere", oldPicture(SCREEN_BYTES));
             fs::create_symlink("elsewhere", "QUARVEL.RAW");
         },
         true, true},
        {"stale temporary file only",
         [] {
             writeBytes(".quarvel-save-AbC123", oldPicture(SCREEN_BYTES));
             writeBytes(".QUARVEL.RAW.tmp", oldPicture(SCREEN_BYTES));
         },
         false, false},
    };
    const auto renderPalette = buildRenderPalette(paletteKind);
    const Bytes shownBytes = oldPicture(SCREEN_BYTES);
    for (const Case& c : cases) {
        const fs::path directory = root / c.name;
        fs::create_directory(directory);
        fs::current_path(directory);
        headlessReset();
        c.arrange();
        const Snapshot before = snapshot(directory);
        // A hang here ends the test binary instead of stalling the suite.
        alarm(30);
        EXPECT_EQ(pictureExists("QUARVEL"), c.exists) << c.name;
        headlessSetKeys(RIGHT);
        const int waits = runWithWaits([] { loadPicture(scene); },
                                       [&](int) {
                                           EXPECT_TRUE(screenBytes() == shownBytes) << c.name;
                                           EXPECT_TRUE(scene.palette == renderPalette) << c.name;
                                       });
        alarm(0);
        EXPECT_EQ(waits, c.shown ? 1 : 0) << c.name;
        EXPECT_EQ(headlessBeepCount(), c.shown ? 0 : 1) << c.name;
        // The whole extended key is taken by the viewer, none by a failure.
        EXPECT_EQ(headlessKeysLeft(), c.shown ? 0u : 2u) << c.name;
        EXPECT_EQ(snapshot(directory), before) << c.name;
    }
}

}  // namespace
