// headless_run.h -- run quarvel-headless as a user would, for end-to-end tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct HeadlessRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Key script helpers: an extended key is 0 and its scan code.
inline const std::string UP{'\0', 'H'};
inline const std::string DOWN{'\0', 'P'};
inline const std::string LEFT{'\0', 'K'};
inline const std::string RIGHT{'\0', 'M'};
inline const std::string ENTER{"\r"};
inline const std::string ESC{"\x1b"};

// `count` copies of a key.
std::string repeatKey(const std::string& key, int count);

// Run `program` with its arguments in `directory`, collecting what it says.
// Standard output goes to `stdoutPath` instead when one is given (say
// /dev/full); it is then not collected. Standard input comes from
// `stdinPath` when one is given.
HeadlessRun runProgram(const std::filesystem::path& directory, const std::string& program,
                       const std::vector<std::string>& arguments, const std::string& stdoutPath = "",
                       const std::string& stdinPath = "");

// Run quarvel-headless in `directory` with the keys (through a key file) and
// the extra arguments.
HeadlessRun runHeadless(const std::filesystem::path& directory, const std::string& keys,
                        const std::vector<std::string>& arguments = {});

// Run `program` under strace (which ends as the program does) with
// `straceOptions` in `directory`; `trace` gets what strace wrote. Tests ask
// straceWorks() first.
HeadlessRun runTraced(const std::filesystem::path& directory, const std::vector<std::string>& straceOptions,
                      const std::string& program, const std::vector<std::string>& arguments,
                      std::string& trace);

// Whether runTraced can work here: strace installed and allowed to trace.
bool straceWorks();

// A fresh empty directory under the test's temporary folder, removed when
// the test binary ends.
std::filesystem::path freshDirectory();

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Every entry under `directory`, as paths relative to it, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& directory);
