// sdl_process.cpp -- child processes for the desktop end-to-end tests.
#include "sdl_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The child's output is captured under these two names inside its own working directory;
// directoryEntries skips them so that a test sees just what the program wrote.
const char* const OUT_FILE = ".stdout";
const char* const ERR_FILE = ".stderr";

// Reads the bytes as they are; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// When each child started, by pid, for the run's duration.
std::vector<std::pair<pid_t, std::chrono::steady_clock::time_point>> starts;

// The folder holding every test's directory, removed at the end.
fs::path testRoot;

// The text must go out in a single write, because the kernel takes a uid or gid map in one piece;
// a short write counts as failure.
bool writeProcFile(const char* path, const std::string& text)
{
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
}

// In the child: make `directory` a read-only bind mount of itself, seen only
// by this process. The flags of the mount below are kept, as the kernel
// insists inside a user namespace.
bool makeReadOnly(const fs::path& directory)
{
    // Read before unshare: inside a new user namespace with no map yet, both calls would give the
    // overflow id instead.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // A process with the privilege needs just a mount namespace. Otherwise a user namespace comes
    // with it, where id 0 is mapped to the caller: uid 1000 writes "0 1000 1". An unprivileged
    // process must deny setgroups before the kernel accepts its gid map.
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    struct statvfs below {};
    // Private propagation comes first, or the bind mount could spread to the parent's namespace.
    // The flags are read before the bind, from the mount that already holds the directory.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        statvfs(directory.c_str(), &below) != 0 ||
        mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    // The first bind ignores MS_RDONLY, so a second call remounts it with that flag.
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[] = {
        {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME},
    };
    for (const auto& [statFlag, mountFlag] : kept) {
        if ((below.f_flag & statFlag) != 0)
            flags |= mountFlag;
    }
    return mount(nullptr, directory.c_str(), nullptr, flags, nullptr) == 0;
}

}  // namespace

// Directories are numbered under one root, made on the first call: the first is testRoot/0, the
// next testRoot/1.
fs::path freshSdlDirectory()
{
    static std::atomic<int> counter{0};
    if (testRoot.empty()) {
        std::string pattern = (fs::temp_directory_path() / "quarvel-sdl-test-XXXXXX").string();
        testRoot = fs::path(mkdtemp(pattern.data()));
        // Registered after testRoot was constructed, so it runs before that path is destroyed.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(testRoot, ignored);
        });
    }
    const fs::path directory = testRoot / std::to_string(counter++);
    fs::create_directories(directory);
    return directory;
}

pid_t startProcess(const fs::path& directory, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& set, const std::vector<std::string>& unset, bool readOnly)
{
    const fs::path outFile = directory / OUT_FILE;
    const fs::path errFile = directory / ERR_FILE;
    // Taken before the fork, so the measured time includes the child's setup and exec.
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Removals go first: a name in both lists ends up set.
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        for (const std::string& pair : set) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            const auto equals = pair.find('=');
            setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
        }
        // argv points into these copies, so words must not change once the pointers are taken.
        std::vector<std::string> words = arguments;
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (!freopen(outFile.c_str(), "wb", stdout) || !freopen(errFile.c_str(), "wb", stderr))
            _exit(127);
        // The output files are open; the folder may now stop taking more.
        if (readOnly && !makeReadOnly(directory))
            _exit(READ_ONLY_UNAVAILABLE);
        // Entered after the mount, since a working directory taken earlier would still refer to
        // the writable folder beneath it. A relative program path is resolved from here, as execv
        // does not search PATH.
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    starts.emplace_back(child, started);
    return child;
}

double processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Fields after the command name, which is in parentheses and may hold spaces.
    const auto close = line.rfind(')');
    // No stat file, as for a process already reaped, gives an empty line and so 0.
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The first field after the name is number 3, the state; 14 and 15 are user and system time in
    // clock ticks. At 100 ticks a second, 150 and 50 make 2.0 seconds.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ProcessRun finishProcess(pid_t pid, const fs::path& directory, double deadline)
{
    ProcessRun run;
    const auto waitStart = std::chrono::steady_clock::now();
    int raw = 0;
    for (;;) {
        // Sampled before waitpid, because reaping the child removes its stat file; an ended child
        // can still be read until then.
        run.cpuSeconds = std::max(run.cpuSeconds, processCpuSeconds(pid));
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            run.finished = true;
            break;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count() > deadline) {
            // The blocking wait reaps the killed child. finished stays false, so status becomes -1
            // whatever raw holds.
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto ended = std::chrono::steady_clock::now();
    for (const auto& [child, started] : starts) {
        if (child == pid)
            run.seconds = std::chrono::duration<double>(ended - started).count();
    }
    // A child ended by a signal also gives -1, though finished is true.
    run.status = run.finished && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(directory / OUT_FILE);
    run.err = slurp(directory / ERR_FILE);
    return run;
}

std::vector<std::string> directoryEntries(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name != OUT_FILE && name != ERR_FILE)
            names.push_back(name);
    }
    // Directory order is unspecified; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}
