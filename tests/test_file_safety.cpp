// File safety: a save killed at every one of its steps, on the unnamed-file
// path and on the named fallback; the mode, owner and links of what a save
// replaces; every step of a save observed through the fault seam; names that
// would leave the folder; and the file limits of quarvel-headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "headless_run.h"
#include "main/headless_options.h"
#include "picture/picture_file.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The names in a directory with their sizes, links shown as links.
std::map<std::string, std::string> entries(const fs::path& directory)
{
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const auto status = entry.symlink_status();
        names[entry.path().filename().string()] =
            fs::is_symlink(status)        ? "link to " + fs::read_symlink(entry.path()).string()
            : fs::is_regular_file(status) ? std::to_string(fs::file_size(entry.path())) + " bytes"
                                          : "other";
    }
    return names;
}

Bytes screenPattern(std::uint8_t first)
{
    Bytes bytes(SCREEN_BYTES);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((first + i * 3 + i / 320) % 167);
    return bytes;
}

void showOnScreen(const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), scene.screen.begin());
}

// Fork; the child runs `body` and exits with its result. Returns the child.
pid_t spawn(const std::function<int()>& body)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return child;
}

int waitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class FileSafety : public testing::Test {
   protected:
    void SetUp() override
    {
        home = fs::current_path();
        directory = freshDirectory();
        fs::current_path(directory);
        headlessReset();
        headlessEchoBeeps(false);
        clearStepFaults();
        clearWriteFault();
        setDefaults(scene);
    }
    void TearDown() override
    {
        clearStepFaults();
        fs::current_path(home);
        headlessReset();
    }

    fs::path home;
    fs::path directory;
};

// ------------------------------------------------- kills during a save

// A moment of a save: stopped just before `step`, on one of the two paths.
struct Moment {
    const char* name;
    SaveStep step;
    bool named;           // the file system refuses unnamed files
    bool temporaryNamed;  // a temporary name exists at this moment
};

const Moment MOMENTS[] = {
    {"UnnamedCreate", SaveStep::createUnnamed, false, false},
    {"UnnamedWrite", SaveStep::write, false, false},
    {"UnnamedSetMode", SaveStep::setMode, false, false},
    {"UnnamedSync", SaveStep::sync, false, false},
    {"UnnamedLink", SaveStep::link, false, false},
    {"UnnamedRename", SaveStep::rename, false, true},
    {"UnnamedSyncDirectory", SaveStep::syncDirectory, false, false},
    {"NamedCreate", SaveStep::createNamed, true, false},
    {"NamedWrite", SaveStep::write, true, true},
    {"NamedSetMode", SaveStep::setMode, true, true},
    {"NamedSync", SaveStep::sync, true, true},
    {"NamedRename", SaveStep::rename, true, true},
    {"NamedSyncDirectory", SaveStep::syncDirectory, true, false},
};

struct Kill {
    const char* name;
    int signal;
};

const Kill KILLS[] = {{"Kill", SIGKILL}, {"Term", SIGTERM}, {"Int", SIGINT}, {"Hup", SIGHUP}};

class SaveKilled : public FileSafety, public testing::WithParamInterface<std::tuple<Moment, Kill, bool>> {};

// Stopped at the moment and killed: the folder holds the earlier picture or
// the new one, whole, and nothing else. Termination signals end the process
// with 128 + the signal after removing a named temporary file; SIGKILL can
// leave one only while a temporary name exists, and the next save removes it.
TEST_P(SaveKilled, LeavesTheOldOrTheNewPictureAndNothingElse)
{
    const auto& [moment, kill, earlierPicture] = GetParam();
    const Bytes earlier = screenPattern(1);
    const Bytes fresh = screenPattern(2);
    if (earlierPicture)
        writeBytes("QUARVEL.RAW", earlier);
    showOnScreen(fresh);
    const pid_t child = spawn([&moment = moment] {
        protectFiles(true);
        if (moment.named)
            injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
        injectStepFault(moment.step, StepFault::stop, 0);
        return savePicture(scene) ? 0 : 1;
    });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the save never reached the step";
    ::kill(child, kill.signal);
    ::kill(child, SIGCONT);
    status = waitFor(child);
    if (kill.signal == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + kill.signal) << status;
    }

    auto left = entries(directory);
    const bool stale = kill.signal == SIGKILL && moment.temporaryNamed;
    EXPECT_EQ(left.size(), (left.contains("QUARVEL.RAW") ? 1u : 0u) + (stale ? 1u : 0u));
    if (left.contains("QUARVEL.RAW")) {
        const Bytes now = readBytes("QUARVEL.RAW");
        EXPECT_TRUE(now == fresh || (earlierPicture && now == earlier));
    } else {
        EXPECT_FALSE(earlierPicture) << "the earlier picture was lost";
    }

    // The next save leaves exactly the new picture.
    headlessReset();
    headlessEchoBeeps(false);
    showOnScreen(fresh);
    EXPECT_TRUE(savePicture(scene));
    EXPECT_EQ(entries(directory), (std::map<std::string, std::string>{{"QUARVEL.RAW", "64000 bytes"}}));
    EXPECT_TRUE(readBytes("QUARVEL.RAW") == fresh);
}

INSTANTIATE_TEST_SUITE_P(Moments, SaveKilled,
                         testing::Combine(testing::ValuesIn(MOMENTS), testing::ValuesIn(KILLS),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name +
                                    (std::get<2>(info.param) ? "_OverAPicture" : "_Alone");
                         });

// ------------------------------------------- modes, owners and links

// A new picture gets 0666 less the umask, on both paths, whatever mode the
// temporary file was made with.
TEST_F(FileSafety, NewPictureModeFollowsTheUmask)
{
    for (const bool named : {false, true}) {
        for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}, mode_t{0277}}) {
            const std::string name = "M" + std::to_string(mask) + (named ? "N" : "U");
            const int status = waitFor(spawn([&] {
                umask(mask);
                if (named)
                    injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
                scene.settings.fileName = name;
                return savePicture(scene) ? 0 : 1;
            }));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
            struct stat made {};
            ASSERT_EQ(stat((name + ".RAW").c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask) << name;
        }
    }
}

// A save over a picture keeps its mode (and, for a saver who may, its owner
// and group); the umask plays no part.
TEST_F(FileSafety, SaveOverAPictureKeepsItsModeAndOwner)
{
    const bool root = geteuid() == 0;
    if (!root)
        std::printf("not root: the owner and group part is left out\n");
    for (const bool named : {false, true}) {
        for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0604}}) {
            const std::string name = "K" + std::to_string(mode) + (named ? "N" : "U");
            writeBytes(name + ".RAW", screenPattern(9));
            chmod((name + ".RAW").c_str(), mode);
            if (root) {
                ASSERT_EQ(chown((name + ".RAW").c_str(), 65534, 65534), 0);
            }
            const int status = waitFor(spawn([&] {
                umask(077);
                if (named)
                    injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
                scene.settings.fileName = name;
                showOnScreen(screenPattern(4));
                return savePicture(scene) ? 0 : 1;
            }));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
            struct stat after {};
            ASSERT_EQ(stat((name + ".RAW").c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, mode) << name;
            if (root) {
                EXPECT_EQ(after.st_uid, 65534u) << name;
                EXPECT_EQ(after.st_gid, 65534u) << name;
            }
            EXPECT_TRUE(readBytes(name + ".RAW") == screenPattern(4)) << name;
        }
    }
}

// A picture the user may not write is a failed save: the beep, the wait,
// and the picture as it was. Root may write anything, so the child gives up
// root first.
TEST_F(FileSafety, ReadOnlyPictureIsAFailedSave)
{
    fs::permissions(directory, fs::perms::all);
    writeBytes("QUARVEL.RAW", screenPattern(5));
    chmod("QUARVEL.RAW", 0444);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("QUARVEL.RAW", 65534, 65534), 0);
    }
    const int status = waitFor(spawn([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 10;
        headlessSetKeys(ESC);
        showOnScreen(screenPattern(6));
        const bool saved = savePicture(scene);
        return saved ? 11 : headlessBeepCount() == 1 && headlessKeysLeft() == 0 ? 0 : 12;
    }));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(readBytes("QUARVEL.RAW") == screenPattern(5));
    EXPECT_EQ(entries(directory).size(), 1u);
}

// A picture name that is a symbolic link: the file it names is replaced and
// the link stays, through a chain of links and across folders.
TEST_F(FileSafety, SaveFollowsLinksAndKeepsThem)
{
    fs::create_directory("pics");
    writeBytes("pics/real.raw", screenPattern(7));
    fs::create_symlink("real.raw", "pics/middle");
    fs::create_symlink("pics/middle", "QUARVEL.RAW");
    fs::create_symlink("pics/new.raw", "NEW.RAW");  // dangling: the save makes it
    showOnScreen(screenPattern(8));
    EXPECT_TRUE(savePicture(scene));
    scene.settings.fileName = "NEW";
    EXPECT_TRUE(savePicture(scene));
    EXPECT_EQ(entries(directory), (std::map<std::string, std::string>{{"NEW.RAW", "link to pics/new.raw"},
                                                                      {"QUARVEL.RAW", "link to pics/middle"},
                                                                      {"pics", "other"}}));
    EXPECT_EQ(entries(directory / "pics"),
              (std::map<std::string, std::string>{
                  {"middle", "link to real.raw"}, {"new.raw", "64000 bytes"}, {"real.raw", "64000 bytes"}}));
    EXPECT_TRUE(readBytes("pics/real.raw") == screenPattern(8));
    EXPECT_TRUE(readBytes("pics/new.raw") == screenPattern(8));
}

// --------------------------------------- every step of a save observed

// A step that fails fails the save: a save that skipped the step would not
// meet the fault and would pass. The directory's flush comes after the
// rename, so there the new picture is already in place when the save beeps.
TEST_F(FileSafety, EveryStepOfASaveCanFailIt)
{
    struct Case {
        const char* name;
        SaveStep step;
        bool named;
        bool pictureReplaced;
    };
    const Case cases[] = {
        {"unnamed create", SaveStep::createUnnamed, false, false},
        {"named create", SaveStep::createNamed, true, false},
        {"write", SaveStep::write, false, false},
        {"set mode", SaveStep::setMode, false, false},
        {"named set mode", SaveStep::setMode, true, false},
        {"sync", SaveStep::sync, false, false},
        {"named sync", SaveStep::sync, true, false},
        {"link", SaveStep::link, false, false},
        {"rename", SaveStep::rename, false, false},
        {"sync directory", SaveStep::syncDirectory, false, true},
        {"named sync directory", SaveStep::syncDirectory, true, true},
    };
    for (const Case& c : cases) {
        const fs::path folder = directory / c.name;
        fs::create_directory(folder);
        fs::current_path(folder);
        writeBytes("QUARVEL.RAW", screenPattern(1));
        headlessReset();
        headlessEchoBeeps(false);
        clearStepFaults();
        if (c.named)
            injectStepFault(SaveStep::createUnnamed, StepFault::fail, EOPNOTSUPP);
        injectStepFault(c.step, StepFault::fail, EIO);
        showOnScreen(screenPattern(3));
        headlessSetKeys(ESC);
        EXPECT_FALSE(savePicture(scene)) << c.name;
        EXPECT_EQ(headlessBeepCount(), 1) << c.name;
        EXPECT_EQ(entries(folder), (std::map<std::string, std::string>{{"QUARVEL.RAW", "64000 bytes"}}))
            << c.name;
        EXPECT_TRUE(readBytes("QUARVEL.RAW") == (c.pictureReplaced ? screenPattern(3) : screenPattern(1)))
            << c.name;
    }
    clearStepFaults();
}

// ----------------------------------------- names that leave the folder

// Names holding '/' name no picture: "L" beeps and shows nothing, the
// Filename row beeps and waits, and nothing is written anywhere, also with
// a picture of that name in the folder above.
TEST(PictureNames, NamesHoldingASlashStayOutOfOtherFolders)
{
    const fs::path above = freshDirectory();
    const fs::path work = above / "work";
    fs::create_directory(work);
    writeBytes(above / "ZZ.RAW", screenPattern(1));
    // Something else may have put these there; they must not change.
    const bool rootPicture = fs::exists("/.RAW"), rootZz = fs::exists("/ZZ.RAW");
    // Down to the Filename row (row 13), type the name, then at the failed
    // save's wait Esc; "L" loads by the same name; then Quit.
    for (const std::string name : {"../ZZ", "/ZZ", "/", "../../zz", "./ZZ"}) {
        const std::string keys = repeatKey(DOWN, 11) + ENTER + name + ENTER + ESC + "L" + ESC + ESC;
        const HeadlessRun run = runHeadless(work, keys);
        EXPECT_EQ(run.status, 0) << name << run.err;
        EXPECT_EQ(run.err, "beep\nbeep\n") << name;
        EXPECT_TRUE(entries(work).empty()) << name;
        EXPECT_EQ(entries(above),
                  (std::map<std::string, std::string>{{"ZZ.RAW", "64000 bytes"}, {"work", "other"}}))
            << name;
    }
    EXPECT_EQ(fs::exists("/.RAW"), rootPicture);
    EXPECT_EQ(fs::exists("/ZZ.RAW"), rootZz);
}

// quarvel-headless saving picture after picture from the Filename row,
// killed at random moments by SIGTERM, SIGINT or SIGHUP: it ends with 128 +
// the signal (or by the signal itself before main() set its handlers), every
// file left is a whole picture and no temporary file is left.
TEST(HeadlessKilled, WhileSavingLeavesWholePicturesOnly)
{
    std::string keys = repeatKey(DOWN, 11);
    for (int i = 0; i < 400; ++i)
        keys += ENTER + "P" + std::to_string(i) + ENTER;
    keys += ESC + ESC;
    std::mt19937 random(0x16);
    int handled = 0, pictures = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (int run = 0; run < 20; ++run) {
            const fs::path directory = freshDirectory();
            writeBytes(directory / ".keys", Bytes(keys.begin(), keys.end()));
            const pid_t child = fork();
            if (child == 0) {
                if (chdir(directory.c_str()) != 0 || !freopen("/dev/null", "wb", stderr) ||
                    !freopen("/dev/null", "wb", stdout))
                    _exit(127);
                execl(QUARVEL_HEADLESS, QUARVEL_HEADLESS, "--keys", ".keys", nullptr);
                _exit(127);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
            ::kill(child, signal);
            const int status = waitFor(child);
            const bool early = WIFSIGNALED(status) && WTERMSIG(status) == signal;
            EXPECT_TRUE(early || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal)) << status;
            handled += !early;
            fs::remove(directory / ".keys");
            for (const auto& [name, what] : entries(directory)) {
                EXPECT_TRUE(name.ends_with(".RAW") && what == "64000 bytes") << name << ": " << what;
                ++pictures;
            }
        }
    }
    EXPECT_GT(handled, 0);
    std::printf("%d of 60 kills went through the handler; %d pictures saved before them\n", handled,
                pictures);
}

// ------------------------------------------------ the real system calls

// The flushes of a save are real calls: under a system-call trace the new
// file is flushed before it takes its name, and its folder after. (A step
// fault comes before its call, so only a trace sees a call left out.)
TEST(SaveCalls, TheFileIsFlushedBeforeItsNameAndTheFolderAfter)
{
    if (!straceWorks())
        GTEST_SKIP() << "strace cannot trace here (scripts/install-deps.sh installs it)";
    const fs::path directory = freshDirectory();
    const std::string folder = fs::canonical(directory).string();
    // The Filename row saves the panel as SHOT.RAW; then Quit.
    const std::string keys = repeatKey(DOWN, 11) + ENTER + "SHOT" + ENTER + ESC + ESC;
    writeBytes(directory / ".keys", Bytes(keys.begin(), keys.end()));
    std::string trace;
    const HeadlessRun run =
        runTraced(directory, {"-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2"},
                  QUARVEL_HEADLESS, {"--keys", ".keys"}, trace);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(readBytes(directory / "SHOT.RAW").size(), std::size_t{SCREEN_BYTES});
    // f: a flush of a file, r: the rename to SHOT.RAW, d: a flush of the folder.
    std::string calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.ends_with("= 0"))
            continue;
        if (line.find("sync(") != std::string::npos)
            calls += line.find("<" + folder + ">)") != std::string::npos ? 'd' : 'f';
        else if (line.find("\"SHOT.RAW\"") != std::string::npos)
            calls += 'r';
    }
    EXPECT_EQ(calls, "frd") << trace;
}

// ---------------------------------------------- quarvel-headless files

// Key files that are not a plain file or a pipe, options without their
// values and clocks not written HH:MM:SS.CC: status 2 and one line.
TEST(HeadlessCommandLine, BadKeyFilesAndValuesAreOneLineUsageErrors)
{
    const fs::path directory = freshDirectory();
    fs::create_directory(directory / "folder");
    const std::vector<std::vector<std::string>> cases = {
        {"--keys", "folder"},
        {"--keys", "missing"},
        {"--keys", "--no-vga"},
        {"--keys"},
        {"--dump-map", "--keys", "x"},
        {"--clock", "--memory", "5"},
        {"--clock", " 1:00:00.00"},
        {"--clock", "+1:00:00.00"},
        {"--clock", "1:00:00.000"},
        {"--clock", "00:00:00.0"},
        {"--clock", "24:00:00.00"},
        {"--clock", "00:60:00.00"},
        {"--clock", "00-00-00.00"},
        {"--clock", "00:00:00.00 "},
        {"--memory", "-1"},
        {"--memory", "99999999999999999999999"},
    };
    for (const auto& arguments : cases) {
        const HeadlessRun run = runProgram(directory, QUARVEL_HEADLESS, arguments, "", "/dev/null");
        const std::string shown = arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : "");
        EXPECT_EQ(run.status, 2) << shown << ": " << run.err;
        EXPECT_EQ(run.err.rfind("quarvel-headless: ", 0), 0u) << shown;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
    }
    // The clock's extremes still hold.
    for (const char* clock : {"00:00:00.00", "23:59:59.99"}) {
        const HeadlessRun run = runHeadless(directory, ESC + ESC, {"--clock", clock});
        EXPECT_EQ(run.status, 0) << clock << run.err;
    }
}

// A key script from a FIFO is read to its end; one over 64 MiB (a
// never-ending input) is refused with a message instead of growing.
TEST(HeadlessCommandLine, KeyScriptsFromPipesAndTheirLimit)
{
    const fs::path directory = freshDirectory();
    ASSERT_EQ(mkfifo((directory / "keys.fifo").c_str(), 0600), 0);
    const pid_t writer = spawn([&] {
        // Waits at most 30 s for the reader, so a program that never opens
        // the FIFO fails the test instead of hanging it.
        int out = -1;
        for (int waited = 0; out < 0 && waited < 30000; ++waited) {
            out = open((directory / "keys.fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (out < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string keys = ESC + ESC;
        return out >= 0 && write(out, keys.data(), keys.size()) == 2 ? 0 : 1;
    });
    const HeadlessRun fifo = runProgram(directory, QUARVEL_HEADLESS, {"--keys", "keys.fifo"});
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(waitFor(writer), 0);

    const HeadlessRun endless = runProgram(directory, QUARVEL_HEADLESS, {}, "", "/dev/zero");
    EXPECT_EQ(endless.status, 2) << endless.err;
    EXPECT_NE(endless.err.find("64 MiB"), std::string::npos) << endless.err;

    // Exactly the limit is still a key script (it quits at its first Esc).
    writeBytes(directory / "big.keys", Bytes(KEY_SCRIPT_LIMIT, 27));
    const HeadlessRun big = runProgram(directory, QUARVEL_HEADLESS, {"--keys", "big.keys"});
    EXPECT_EQ(big.status, 0) << big.err;
    writeBytes(directory / "big.keys", Bytes(KEY_SCRIPT_LIMIT + 1, 27));
    const HeadlessRun over = runProgram(directory, QUARVEL_HEADLESS, {"--keys", "big.keys"});
    EXPECT_EQ(over.status, 2) << over.err;
    fs::remove(directory / "big.keys");
}

// /dev/null is how people say "no input": a character device is read to its
// end, as a pipe is, so the script runs out at the first wait.
TEST(HeadlessCommandLine, DevNullIsAKeyScriptOfNoKeys)
{
    const HeadlessRun run = runProgram(freshDirectory(), QUARVEL_HEADLESS, {"--keys", "/dev/null"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "");
}

// A dump is replaced as a picture is: under a file-size limit (or a full
// disk) the run fails and the earlier dump stays whole, with nothing beside it.
TEST(HeadlessCommandLine, ADumpThatFailsKeepsTheEarlierOne)
{
    const fs::path directory = freshDirectory();
    for (const char* option : {"--dump-map", "--dump-screen"}) {
        const HeadlessRun good = runHeadless(directory, "", {option, "dump.bin"});
        ASSERT_EQ(good.status, 3) << good.err;
        const Bytes earlier = readBytes(directory / "dump.bin");
        ASSERT_GT(earlier.size(), 10240u);
        const int status = waitFor(spawn([&] {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 10240;
            setrlimit(RLIMIT_FSIZE, &limit);
            return runHeadless(directory, "", {"--clock", "11:11:11.11", option, "dump.bin"}).status;
        }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << option << ": wait status " << status;
        EXPECT_EQ(readBytes(directory / "dump.bin"), earlier) << option;
        EXPECT_EQ(filesIn(directory), std::vector<std::string>{"dump.bin"}) << option;
        fs::remove(directory / "dump.bin");
    }
}

// A dump that cannot be written is an error, after Quit and when the keys
// run out alike.
TEST(HeadlessCommandLine, DumpThatCannotBeWrittenIsStatusOne)
{
    const fs::path directory = freshDirectory();
    for (const std::string& keys : {ESC + ESC, std::string{}}) {
        for (const char* option : {"--dump-map", "--dump-screen"}) {
            const HeadlessRun run = runHeadless(directory, keys, {option, "missing/dump.bin"});
            EXPECT_EQ(run.status, 1) << option << run.err;
            EXPECT_NE(run.err.find("missing/dump.bin"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
