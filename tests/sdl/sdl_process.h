// sdl_process.h -- run a desktop program as a child and see how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ProcessRun {
    int status = -1;              // exit status, or -1 when it did not exit normally
    bool finished = false;        // ended before the deadline (else it was killed)
    double seconds = 0;           // from the start to its end
    double cpuSeconds = 0;        // user + system CPU, read from /proc just before it ended
    std::string out;
    std::string err;
};

// Start `arguments` in `directory` with the environment changed by `set`
// ("NAME=value") and `unset` (names). With `readOnly` the child sees
// `directory` as a read-only mount (its own mount namespace, in a user
// namespace of its own when it may not make one otherwise), which stops root
// as well; it exits with READ_ONLY_UNAVAILABLE when no such mount can be had.
pid_t startProcess(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& set, const std::vector<std::string>& unset,
                   bool readOnly = false);
inline constexpr int READ_ONLY_UNAVAILABLE = 126;

// CPU seconds (user + system) the process has used, from /proc/PID/stat.
double processCpuSeconds(pid_t pid);

// Wait up to `deadline` seconds for it to end; kill it if it does not.
ProcessRun finishProcess(pid_t pid, const std::filesystem::path& directory, double deadline);

// A fresh empty directory, removed when the test binary ends.
std::filesystem::path freshSdlDirectory();

// The names in a directory, without the captured output files.
std::vector<std::string> directoryEntries(const std::filesystem::path& directory);
