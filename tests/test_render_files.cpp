// quarvel-render's files: outputs compared as files, several outputs all or
// nothing, FIFOs and devices written into, --from-raw's sizes and pipes, the
// file-size limit, and kills while it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "headless_run.h"
#include "platform/platform.h"
#include "png_decode.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A quick scene: every output in a few milliseconds.
const std::vector<std::string> QUICK_SCENE{"--seed", "7", "--grain", "1.5", "--mode", "quick"};

std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

HeadlessRun runRender(const fs::path& directory, const std::vector<std::string>& arguments,
                      const std::string& stdinPath = "")
{
    return runProgram(directory, QUARVEL_RENDER, arguments, "", stdinPath);
}

// The names in a directory (the run's own .stdout and .stderr are gone).
std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The test's end of a FIFO, with a deadline: a program that never opens its
// own end fails the test instead of hanging it. Reading: until the writer
// closes; writing: the bytes, then close.
Bytes readFifo(const fs::path& fifo)
{
    Bytes received;
    const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    bool opened = false;  // a writer came
    for (int waited = 0; in >= 0 && waited < 30000;) {
        pollfd ready{in, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) {
            waited += 10;
            continue;
        }
        std::uint8_t buffer[4096];
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got > 0) {
            received.insert(received.end(), buffer, buffer + got);
            opened = true;
        } else if (got == 0 && (opened || (ready.revents & POLLHUP) != 0)) {
            break;
        }
    }
    if (in >= 0)
        close(in);
    return received;
}

void writeFifo(const fs::path& fifo, const Bytes& bytes)
{
    int out = -1;
    for (int waited = 0; out < 0 && waited < 30000; waited += 1) {
        out = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (out < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (out < 0)
        return;
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) & ~O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(out, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    close(out);
}

Bytes picturePattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 % 167);
    return bytes;
}

// -o and --heightmap that are one file under two spellings, a link or a
// second hard link: a usage error, and nothing written.
TEST(RenderToolFiles, OutputsAreComparedAsFiles)
{
    struct Case {
        const char* name;
        const char* output;
        const char* heightMap;
        void (*arrange)(const fs::path&);
    };
    const Case cases[] = {
        {"dot slash", "./x.png", "x.png", [](const fs::path&) {}},
        {"through a folder", "sub/../x.png", "x.png",
         [](const fs::path& d) { fs::create_directory(d / "sub"); }},
        {"link to a new file", "link.png", "x.png",
         [](const fs::path& d) { fs::create_symlink("x.png", d / "link.png"); }},
        {"existing file by a link", "link.png", "x.png",
         [](const fs::path& d) {
             writeBytes(d / "x.png", {1});
             fs::create_symlink("x.png", d / "link.png");
         }},
        {"hard link", "x.png", "y.png",
         [](const fs::path& d) {
             writeBytes(d / "x.png", {1});
             fs::create_hard_link(d / "x.png", d / "y.png");
         }},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        c.arrange(directory);
        const auto before = namesIn(directory);
        const HeadlessRun run =
            runRender(directory, with(QUICK_SCENE, {"-o", c.output, "--heightmap", c.heightMap}));
        EXPECT_EQ(run.status, 2) << c.name << run.err;
        EXPECT_NE(run.err.find("same file"), std::string::npos) << c.name << run.err;
        EXPECT_EQ(namesIn(directory), before) << c.name;
    }
    // Two different files are fine.
    const fs::path directory = freshDirectory();
    EXPECT_EQ(runRender(directory, with(QUICK_SCENE, {"-o", "./x.png", "--heightmap", "h.png"})).status, 0);
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"h.png", "x.png"}));
}

// When one output cannot be written, none is left: not the one that could.
TEST(RenderToolFiles, SeveralOutputsAreAllOrNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> outputs;
        void (*arrange)(const fs::path&);
    };
    const Case cases[] = {
        {"height map in a missing folder",
         {"-o", "x.png", "--heightmap", "missing/h.png"},
         [](const fs::path&) {}},
        {"picture in a missing folder",
         {"-o", "missing/x.raw", "--heightmap", "h.png"},
         [](const fs::path&) {}},
        {"height map named like a folder",
         {"-o", "x.png", "--heightmap", "h.png"},
         [](const fs::path& d) { fs::create_directory(d / "h.png"); }},
        {"picture named like a folder",
         {"-o", "x.raw", "--heightmap", "h.r16", "--heightmap-format", "r16"},
         [](const fs::path& d) { fs::create_directory(d / "x.raw"); }},
        {"standard output full", {"-o", "-", "--heightmap", "h.png"}, [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        c.arrange(directory);
        const auto before = namesIn(directory);
        const bool full = c.outputs[1] == "-";
        const HeadlessRun run =
            runProgram(directory, QUARVEL_RENDER, with(QUICK_SCENE, c.outputs), full ? "/dev/full" : "");
        EXPECT_EQ(run.status, 1) << c.name << run.err;
        EXPECT_EQ(namesIn(directory), before) << c.name;
    }
}

// A name given and then a later output's commit failing: the names already
// given go again. Under a system-call trace the second or third rename fails
// (the picture, or the picture and the height map, already in place).
TEST(RenderToolFiles, ACommitThatFailsTakesBackTheNamesGivenBeforeIt)
{
    if (!straceWorks())
        GTEST_SKIP() << "strace cannot trace here (scripts/install-deps.sh installs it)";
    for (const char* failing : {"2", "3"}) {
        const fs::path directory = freshDirectory();
        std::string trace;
        const HeadlessRun run = runTraced(
            directory, {"-e", "trace=rename", "-e", std::string("inject=rename:error=EIO:when=") + failing},
            QUARVEL_RENDER,
            with(QUICK_SCENE, {"-o", "x.png", "--heightmap", "h.png", "--metadata", "h.json"}), trace);
        EXPECT_EQ(run.status, 1) << failing << ": " << run.err;
        EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
        EXPECT_TRUE(namesIn(directory).empty()) << "rename " << failing << " failed";
    }
}

// A FIFO or a character device given to -o is written into, not replaced.
TEST(RenderToolFiles, FifoAndDeviceOutputsAreWrittenInto)
{
    const fs::path directory = freshDirectory();
    ASSERT_EQ(mkfifo((directory / "out.png").c_str(), 0600), 0);
    Bytes received;
    std::thread reader([&] { received = readFifo(directory / "out.png"); });
    const HeadlessRun run = runRender(directory, with(QUICK_SCENE, {"-o", "out.png"}));
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_fifo(directory / "out.png"));
    const DecodedPng png = decodePng(received);
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.pixels.size(), std::size_t{SCREEN_BYTES});
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"out.png"}));

    const HeadlessRun null =
        runRender(directory, with(QUICK_SCENE, {"-o", "/dev/null", "--heightmap", "h.png"}));
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::exists(directory / "h.png"));
}

// A height map's encoder writes straight into its file, or for a FIFO into
// memory first (TIFF and EXR go back over their offsets): the same bytes
// either way, in every encoded format.
TEST(RenderToolFiles, HeightMapsIntoAFifoAreTheFilesBytes)
{
    for (const char* format : {"png16", "tiff", "exr"}) {
        const fs::path directory = freshDirectory();
        const auto map = [&](const char* name) {
            return with(QUICK_SCENE, {"--heightmap", name, "--heightmap-format", format, "--heightmap-size",
                                      "1025", "--heightmap-detail"});
        };
        ASSERT_EQ(runRender(directory, map("h.map")).status, 0) << format;
        ASSERT_EQ(mkfifo((directory / "fifo").c_str(), 0600), 0);
        Bytes received;
        std::thread reader([&] { received = readFifo(directory / "fifo"); });
        const HeadlessRun run = runRender(directory, map("fifo"));
        reader.join();
        EXPECT_EQ(run.status, 0) << format << run.err;
        EXPECT_EQ(received, readBytes(directory / "h.map")) << format;
    }
}

// --from-raw reads the first 64,000 bytes as "L" shows them; a longer file
// or pipe is taken with a note that the rest was ignored; a shorter one is
// refused with its count, from a file, a pipe and standard input alike.
TEST(RenderToolFiles, FromRawTakesTheFirstPictureOfAnyInput)
{
    const fs::path directory = freshDirectory();
    const Bytes longer = picturePattern(70000);
    const Bytes picture(longer.begin(), longer.begin() + SCREEN_BYTES);
    writeBytes(directory / "long.raw", longer);
    writeBytes(directory / "exact.raw", picture);
    writeBytes(directory / "short.raw", picturePattern(1234));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* stdinFile;  // under the directory, or nullptr
        int status;
        bool ignoredNote;
    };
    const Case cases[] = {
        {"longer file", {"--from-raw", "long.raw"}, nullptr, 0, true},
        {"exact file", {"--from-raw", "exact.raw"}, nullptr, 0, false},
        {"shorter file", {"--from-raw", "short.raw"}, nullptr, 1, false},
        {"longer standard input", {"--from-raw", "-"}, "long.raw", 0, true},
        {"exact standard input", {"--from-raw", "-"}, "exact.raw", 0, false},
        {"shorter standard input", {"--from-raw", "-"}, "short.raw", 1, false},
        {"/dev/stdin", {"--from-raw", "/dev/stdin"}, "long.raw", 0, true},
    };
    for (const Case& c : cases) {
        fs::remove(directory / "out.png");
        const HeadlessRun run = runRender(directory, with(c.arguments, {"-o", "out.png"}),
                                          c.stdinFile ? (directory / c.stdinFile).string() : "");
        EXPECT_EQ(run.status, c.status) << c.name << run.err;
        EXPECT_EQ(run.err.find("the rest was ignored") != std::string::npos, c.ignoredNote)
            << c.name << run.err;
        if (c.status == 0) {
            const DecodedPng png = decodePng(readBytes(directory / "out.png"));
            EXPECT_TRUE(png.ok && png.pixels == picture) << c.name;
        } else {
            EXPECT_NE(run.err.find("1234 bytes"), std::string::npos) << c.name << run.err;
            EXPECT_FALSE(fs::exists(directory / "out.png")) << c.name;
        }
    }

    // Pipes: a longer one read to its end, a shorter FIFO refused with its count.
    for (const std::size_t size : {std::size_t{200000}, std::size_t{5000}}) {
        fs::remove(directory / "out.png");
        const fs::path fifo = directory / "in.fifo";
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // A reader that stops early must fail the test, not end it.
        std::signal(SIGPIPE, SIG_IGN);
        std::thread writer([&] { writeFifo(fifo, picturePattern(size)); });
        const HeadlessRun run = runRender(directory, {"--from-raw", "in.fifo", "-o", "out.png"});
        writer.join();
        std::signal(SIGPIPE, SIG_DFL);
        if (size > SCREEN_BYTES) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.err.find("the rest was ignored"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("5000 bytes"), std::string::npos) << run.err;
        }
    }
}

// Under a file-size limit below the output the tool says why and exits 1,
// leaving nothing, whether SIGXFSZ was ignored by its parent or not; a height
// map's encoder that meets it halfway through its file does the same, the
// picture written before it gone too.
TEST(RenderToolFiles, FileSizeLimitIsAFailedWrite)
{
    struct Case {
        bool ignored;
        std::vector<std::string> outputs;
        const char* failed;
    };
    const auto map = [](const char* name) {
        return std::vector<std::string>{"-o",   "x.png",      "--heightmap", name, "--heightmap-size",
                                        "1025", "--metadata", "--quiet"};
    };
    // A detailed r16 map is written in sections of rows by a thread of its own.
    auto detailed = map("h.r16");
    detailed.push_back("--heightmap-detail");
    const Case cases[] = {
        {false, {"-o", "x.raw"}, "x.raw"}, {true, {"-o", "x.raw"}, "x.raw"}, {true, map("h.png"), "h.png"},
        {true, map("h.tif"), "h.tif"},     {false, map("h.exr"), "h.exr"},   {false, detailed, "h.r16"},
        {true, detailed, "h.r16"},
    };
    for (const Case& c : cases) {
        const bool ignored = c.ignored;
        std::vector<const char*> arguments{QUARVEL_RENDER, "--seed", "3", "--mode", "quick"};
        for (const std::string& word : c.outputs)
            arguments.push_back(word.c_str());
        arguments.push_back(nullptr);
        const fs::path directory = freshDirectory();
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 30000;
            setrlimit(RLIMIT_FSIZE, &limit);
            if (chdir(directory.c_str()) != 0 || !freopen(".stderr", "wb", stderr))
                _exit(127);
            execv(QUARVEL_RENDER, const_cast<char* const*>(arguments.data()));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.failed << ": wait status " << status;
        const Bytes err = readBytes(directory / ".stderr");
        EXPECT_NE(std::string(err.begin(), err.end())
                      .find("cannot write '" + std::string(c.failed) + "': File too large"),
                  std::string::npos)
            << std::string(err.begin(), err.end());
        fs::remove(directory / ".stderr");
        EXPECT_TRUE(namesIn(directory).empty()) << c.failed;
    }
}

// quarvel-render killed at random moments of runs that write a picture and a
// height map over earlier ones: each output is whole, old or new, and no
// temporary file is left; SIGTERM, SIGINT and SIGHUP end it with 128 + the
// signal. SIGKILL may leave a temporary name only in the moment between its
// link and its rename, and the next run removes it.
TEST(RenderToolFiles, KilledWhileWritingLeavesWholeFilesOnly)
{
    const fs::path directory = freshDirectory();
    const auto arguments =
        with(QUICK_SCENE, {"-o", "x.raw", "--heightmap", "h.r16", "--heightmap-format", "r16"});
    // Kills land anywhere in a run as long as a whole one takes (much longer
    // under the sanitizers).
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runRender(directory, arguments).status, 0);
    const auto runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const Bytes picture = readBytes(directory / "x.raw");
    const Bytes map = readBytes(directory / "h.r16");
    std::mt19937 random(0x16);
    int kills = 0, stale = 0, handled = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        for (int run = 0; run < 40; ++run) {
            writeBytes(directory / "x.raw", Bytes(SCREEN_BYTES, 1));
            writeBytes(directory / "h.r16", Bytes(map.size(), 2));
            const pid_t child = fork();
            if (child == 0) {
                if (chdir(directory.c_str()) != 0 || !freopen("/dev/null", "wb", stderr))
                    _exit(127);
                std::vector<char*> argv{const_cast<char*>(QUARVEL_RENDER)};
                for (const auto& word : arguments)
                    argv.push_back(const_cast<char*>(word.c_str()));
                argv.push_back(nullptr);
                execv(argv[0], argv.data());
                _exit(127);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (runTime + 1)));
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                continue;
            ++kills;
            // Killed before main() had set its handlers: by the signal itself.
            const bool early = WIFSIGNALED(status) && WTERMSIG(status) == signal;
            if (signal == SIGKILL) {
                EXPECT_TRUE(early) << status;
            } else {
                EXPECT_TRUE(early || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal)) << status;
                handled += !early;
            }
            const Bytes x = readBytes(directory / "x.raw");
            const Bytes h = readBytes(directory / "h.r16");
            EXPECT_TRUE(x == picture || x == Bytes(SCREEN_BYTES, 1));
            EXPECT_TRUE(h == map || h == Bytes(map.size(), 2));
            const auto names = namesIn(directory);
            if (names.size() > 2 && signal == SIGKILL)
                ++stale;
            else
                EXPECT_EQ(names, (std::vector<std::string>{"h.r16", "x.raw"})) << "signal " << signal;
        }
    }
    // The next run removes a temporary file a killed one left behind.
    ASSERT_EQ(runRender(directory, arguments).status, 0);
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"h.r16", "x.raw"}));
    std::printf(
        "killed %d runs while they worked (%d through the handler); SIGKILL left %d temporary files, "
        "all removed next time\n",
        kills, handled, stale);
    EXPECT_GT(handled, 0);
}

}  // namespace
