// headless_run.cpp -- run quarvel-headless as a subprocess and collect what it said.
#include "headless_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Reads the file's bytes as they are. A file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string repeatKey(const std::string& key, int count)
{
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += key;
    return keys;
}

fs::path freshDirectory()
{
    // Atomic, so that callers on several threads get different numbers.
    static std::atomic<int> counter{0};
    // Made once for each process, with a unique name, so test programs running side by side do not
    // meet. mkdtemp writes the name into the string, which therefore cannot be const.
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "quarvel-test-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    const fs::path directory = root / std::to_string(counter++);
    fs::create_directories(directory);
    return directory;
}

// Runs the program in the directory and waits for it. Output goes through files, so a program that
// writes a lot cannot block on a full pipe. With stdoutPath given, run.out stays empty.
HeadlessRun runProgram(const fs::path& directory, const std::string& program,
                       const std::vector<std::string>& arguments, const std::string& stdoutPath,
                       const std::string& stdinPath)
{
    const fs::path outFile = directory / ".stdout";
    const fs::path errFile = directory / ".stderr";
    const std::string outTarget = stdoutPath.empty() ? outFile.string() : stdoutPath;
    const pid_t child = fork();
    if (child == 0) {
        // Done before the redirections, so relative stdin and stdout paths are resolved inside the
        // directory.
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The pointers refer into words, which must not change from here on.
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (!freopen(outTarget.c_str(), "wb", stdout) || !freopen(errFile.c_str(), "wb", stderr))
            _exit(127);
        if (!stdinPath.empty() && !freopen(stdinPath.c_str(), "rb", stdin))
            _exit(127);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output the
        // child copied from the test process.
        _exit(127);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    HeadlessRun run;
    // A program ended by a signal gives -1, which no normal exit status can equal.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (stdoutPath.empty())
        run.out = slurp(outFile);
    run.err = slurp(errFile);
    // Removed so that filesIn lists only what the program itself made.
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

HeadlessRun runHeadless(const fs::path& directory, const std::string& keys,
                        const std::vector<std::string>& arguments)
{
    const fs::path keyFile = directory / ".keys";
    {
        // The inner block closes the file, and so flushes the keys, before the program starts to
        // read them.
        std::ofstream out(keyFile, std::ios::binary);
        out << keys;
    }
    std::vector<std::string> words{"--keys", keyFile.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    HeadlessRun run = runProgram(directory, QUARVEL_HEADLESS, words);
    fs::remove(keyFile);
    return run;
}

constexpr const char* STRACE = "/usr/bin/strace";

// Runs the program under strace. The trace goes to its own file and so stays out of run.err, and
// -E changes the environment of the traced program only.
HeadlessRun runTraced(const fs::path& directory, const std::vector<std::string>& straceOptions,
                      const std::string& program, const std::vector<std::string>& arguments,
                      std::string& trace)
{
    const fs::path traceFile = directory / ".trace";
    // The leak checker cannot work under a tracer; the sanitizers' other
    // checks stay as the suite set them.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    std::vector<std::string> words{"-f", "-qq", "-o", traceFile.string(), "-E", "ASAN_OPTIONS=" + asan};
    words.insert(words.end(), straceOptions.begin(), straceOptions.end());
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    HeadlessRun run = runProgram(directory, STRACE, words);
    trace = slurp(traceFile);
    fs::remove(traceFile);
    return run;
}

bool straceWorks()
{
    // Tried once and remembered. The trial run is needed because strace can be installed and still
    // be forbidden to trace.
    static const bool works = [] {
        if (!fs::exists(STRACE))
            return false;
        std::string trace;
        return runTraced(freshDirectory(), {"-e", "trace=none"}, "/bin/true", {}, trace).status == 0;
    }();
    return works;
}

// A missing file gives an empty vector, so a comparison with a real picture fails without a crash.
std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    // Lexically: a file listed may be gone by now (a save's temporary file,
    // polled while the program works), and fs::relative would ask for it.
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(entry.path().lexically_relative(directory).string());
    // Directory order is unspecified; sorting lets callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
