// test_sdl_quit.cpp -- the whole desktop program on the dummy driver: closing
// the window or a signal ends it as Quit does, wherever it is; without a
// display it takes the no-VGA path; waiting at the panel leaves the CPU idle.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "sdl_process.h"

namespace fs = std::filesystem;

namespace {

const std::string VERSION_LINE = "Quarvel v1.1\n";
const std::string LOADING_LINE = "Loading...\n";
const std::string CLOSING_LINE = "Thanks for using QUARVEL  v1.1 - Fractal landscape generator.\n";
const std::string NO_VGA_LINE = "Sorry, you will need a VGA compatable card and monitor to run Quarvel.\n";

// Never the user's remembered settings: the defaults, and nothing written.
const std::vector<std::string> DUMMY_DISPLAY = {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                                "SDL_AUDIODRIVER=dummy", "QUARVEL_NO_CONFIG=1"};

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The number after `label` in the driver's report, -1 when absent.
long reported(const std::string& err, const std::string& label)
{
    const auto at = err.find(label + " ");
    return at == std::string::npos ? -1 : std::stol(err.substr(at + label.size() + 1));
}

struct QuitCase {
    const char* scenario;
    const char* how;  // close: the window's close button; term, int, hup: signals
    bool inOperation;  // the request lands while keyPressed is polled in a loop
    bool failingSave;  // QUARVEL.RAW is a directory, so saving it fails
    bool rendered = false;  // a finished render saved QUARVEL.RAW before the request
};

const QuitCase quitCases[] = {
    {"menu", "close", false, false},       {"menu", "term", false, false},
    {"menu", "int", false, false},         {"menu", "hup", false, false},
    {"render", "hup", true, false},        {"saveretry", "hup", false, true},
    {"createmap", "close", false, false},
    {"createmap", "term", false, false},    {"render", "close", true, false},
    {"render", "term", true, false},       {"filename", "close", false, false},
    {"filename", "term", false, false},    {"savebeep", "close", false, true},
    {"savebeep", "term", false, true},     {"saveretry", "close", false, true},
    {"saveretry", "term", false, true},
    {"flight", "close", false, false, true},  {"flight", "term", false, false, true},
    // A map is made in about a millisecond, too fast to close the window in:
    // the driver has the quit arrive at the generation's first keyboard
    // test; the same at the first keyboard test of a full-detail render,
    // which then writes no picture.
    {"quitingeneration", "close", true, false},
    {"quitinrender", "close", true, false},
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.scenario << "/" << c.how; }

// The run ended as Quit does: status 0 and the closing line soon after the
// request; no picture and no temporary file (a failing target as it was).
void expectEndedAsQuit(const ProcessRun& run, const fs::path& directory, bool inOperation, bool failingSave,
                       bool rendered)
{
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(endsWith(run.out, CLOSING_LINE)) << run.out;
    const long milliseconds = reported(run.err, "quit-to-exit-ms");
    ::testing::Test::RecordProperty("quit_to_exit_ms", std::to_string(milliseconds));
    EXPECT_GE(milliseconds, 0) << run.err;
    EXPECT_LT(milliseconds, 1000) << run.err;
    if (inOperation) {
        EXPECT_NE(run.err.find("quit-in-long-operation yes"), std::string::npos) << run.err;
    }
    const std::vector<std::string> left = directoryEntries(directory);
    if (failingSave) {
        EXPECT_EQ(left, std::vector<std::string>{"QUARVEL.RAW"});
        EXPECT_TRUE(fs::is_empty(directory / "QUARVEL.RAW"));
    } else if (rendered) {
        // The held render's picture only: flying saves nothing.
        EXPECT_EQ(left, std::vector<std::string>{"QUARVEL.RAW"});
        EXPECT_EQ(fs::file_size(directory / "QUARVEL.RAW"), 64000u);
    } else {
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

class QuitAnywhere : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitAnywhere, EndsAsQuitDoesWithinASecondLeavingNoFile)
{
    const QuitCase& c = GetParam();
    const fs::path directory = freshSdlDirectory();
    if (c.failingSave)
        fs::create_directory(directory / "QUARVEL.RAW");
    const pid_t child = startProcess(directory, {QUARVEL_SDL_DRIVER, c.scenario, c.how}, DUMMY_DISPLAY, {});
    expectEndedAsQuit(finishProcess(child, directory, 60.0), directory, c.inOperation, c.failingSave, c.rendered);
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitAnywhere, ::testing::ValuesIn(quitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                             return std::string(info.param.scenario) + "_" + info.param.how;
                         });

// The real program, at its panel: 5 idle seconds, then SIGTERM from outside.
TEST(DesktopProgram, IdleAtThePanelThenTerminated)
{
    const fs::path directory = freshSdlDirectory();
    const pid_t child = startProcess(directory, {QUARVEL_DESKTOP_PROGRAM}, DUMMY_DISPLAY, {});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = processCpuSeconds(child);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double used = processCpuSeconds(child) - before;
    const auto signalled = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    const ProcessRun run = finishProcess(child, directory, 5.0);
    const double exitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    RecordProperty("idle_cpu_seconds_per_5s", std::to_string(used));
    RecordProperty("sigterm_to_exit_seconds", std::to_string(exitSeconds));
    EXPECT_LT(used, 0.5);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE + CLOSING_LINE);
    EXPECT_LT(exitSeconds, 1.0);
    EXPECT_EQ(directoryEntries(directory), std::vector<std::string>{});
}

// Closing the terminal sends SIGHUP: the same end as SIGTERM, not a kill.
TEST(DesktopProgram, HangUpEndsAsQuitWithTheClosingLine)
{
    const fs::path directory = freshSdlDirectory();
    const pid_t child = startProcess(directory, {QUARVEL_DESKTOP_PROGRAM}, DUMMY_DISPLAY, {});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(child, SIGHUP);
    const ProcessRun run = finishProcess(child, directory, 5.0);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE + CLOSING_LINE);
    EXPECT_EQ(run.err, "");
}

// No display: the no-VGA path, SDL's reason as one more line on stderr.
TEST(DesktopProgram, WithoutADisplayTakesTheNoVgaPath)
{
    const fs::path directory = freshSdlDirectory();
    const pid_t child = startProcess(directory, {QUARVEL_DESKTOP_PROGRAM}, {},
                                     {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    const ProcessRun run = finishProcess(child, directory, 10.0);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, VERSION_LINE + LOADING_LINE + NO_VGA_LINE);
    EXPECT_EQ(run.err.rfind("quarvel: no display: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
