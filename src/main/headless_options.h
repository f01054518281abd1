// headless_options.h -- quarvel-headless's command line and its key script:
// parsed and read apart from main(), so the fuzzers can reach them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

// A key script longer than this is refused: it is typed by a person, and a
// never-ending input must not grow without bound.
inline constexpr std::size_t KEY_SCRIPT_LIMIT = std::size_t{64} << 20;

inline constexpr int HEADLESS_USAGE = 2;

struct HeadlessOptions {
    bool help = false;     // --help or -h: the rest is not read
    bool version = false;  // --version: likewise
    std::optional<ClockTime> clock;
    std::optional<std::size_t> memory;
    bool noVga = false;
    std::optional<std::string> keysPath;  // unset: standard input
    std::string screenPath;
    std::string mapPath;
};

// Read the command line. 0 on success; HEADLESS_USAGE with `message` (one
// line) for an unknown option, a missing value or a bad one.
int parseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions& options, std::string& message);

// The two dumps, if both are asked for, name two files (however spelled,
// links followed): 0, or HEADLESS_USAGE with `message`.
int checkDumpFiles(const HeadlessOptions& options, std::string& message);

// Read the whole key script from `path` (a plain file, a pipe or a character
// device such as /dev/null), or from standard input when unset. 0 on
// success; HEADLESS_USAGE with `message` for a file that cannot be read, is
// none of these, or holds more than the limit.
int readKeyScript(const std::optional<std::string>& path, std::string& keys, std::string& message);
