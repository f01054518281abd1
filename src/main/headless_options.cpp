// headless_options.cpp -- quarvel-headless's options and key script.
#include "main/headless_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/typist.h"

namespace {

// Fills a HeadlessOptions from argv, compares the two dump paths and loads the key script into
// memory. Nothing is printed here: a refusal puts its reason in the caller's message and returns
// HEADLESS_USAGE. The functions share no state except through their arguments, so checkDumpFiles
// and readKeyScript are of use only after a parse that returned 0.
bool parseBytes(std::string_view text, std::size_t& bytes)
{
    // Digits only: an empty value, "-1", "+5" and "12k" all stop here.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // A number too big for size_t sets error instead of wrapping: with 64 bits,
    // 18446744073709551616 is refused.
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Walks argv once, left to right, storing values as it goes: a repeated option keeps its last
// value, and after a refusal the options before it stay set.
int parseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions& options, std::string& message)
{
    const auto usage = [&message](const std::string& what) {
        message = what;
        return HEADLESS_USAGE;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = oneLine(argv[i]);
        // As soon as asked for, as the options before it were good.
        if (option == "--help" || option == "-h") {
            options.help = true;
            return 0;
        }
        if (option == "--version") {
            options.version = true;
            return 0;
        }
        if (option == "--no-vga") {
            options.noVga = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, which also leaves --dump-map as
        // the one case for the final else below.
        if (option != "--clock" && option != "--keys" && option != "--dump-screen" && option != "--dump-map" &&
            option != "--memory")
            return usage("unknown option '" + option + "'");
        // The next option is never taken for a value (a file named so is
        // given as ./--name).
        if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--"))
            return usage(option + " needs a value");
        // Takes the value and steps over it. A single dash is allowed, so "--keys -h" names a file
        // called -h.
        const std::string value = argv[++i];
        // For messages only; the value itself is stored unchanged.
        const std::string valueShown = oneLine(value);
        if (option == "--clock") {
            ClockTime time{};
            if (!parseClock(value, time))
                return usage("--clock wants HH:MM:SS.CC, not '" + valueShown + "'");
            options.clock = time;
        } else if (option == "--memory") {
            std::size_t bytes = 0;
            if (!parseBytes(value, bytes))
                return usage("--memory wants a number of bytes, not '" + valueShown + "'");
            options.memory = bytes;
        } else if (option == "--keys") {
            // An empty name still counts as set, so it does not fall back to standard input: stat
            // fails on it in readKeyScript.
            options.keysPath = value;
        } else if (value.empty()) {
            // An empty path means "no dump" in HeadlessOptions, so one given by hand must not be
            // stored.
            return usage(option + " wants a file name");
        } else if (option == "--dump-screen") {
            options.screenPath = value;
        } else {
            options.mapPath = value;
        }
    }
    return 0;
}

// Appends blocks of up to 64 KiB until read returns 0. After a read error keys may hold the part
// already read, so use it only when the result is 0.
int readKeyScript(const std::optional<std::string>& path, std::string& keys, std::string& message)
{
    const std::string what =
        path ? "the key file '" + oneLine(*path) + "'" : std::string("the keys on standard input");
    const auto refuse = [&](const std::string& why) {
        message = "cannot read " + what + ": " + why;
        return HEADLESS_USAGE;
    };
    int descriptor = STDIN_FILENO;
    if (path) {
        struct stat status {};
        // stat follows links, so a link is judged by what it points to.
        if (stat(path->c_str(), &status) != 0)
            return refuse(std::strerror(errno));
        if (S_ISDIR(status.st_mode))
            return refuse("it is a directory");
        // A character device (/dev/null: no keys) is read to its end as a
        // pipe is, within the same limit.
        if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
            return refuse("not a plain file, a pipe or a character device");
        // A FIFO's open waits for its writer, as a pipe's reader would.
        descriptor = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
            return refuse(std::strerror(errno));
    }
    keys.clear();
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        // A signal came before any byte was read; nothing is lost by trying again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Saved at once, since close below may change errno.
            error = got < 0 ? errno : 0;
            break;
        }
        // Tested before the append, so keys never passes the limit: exactly 67,108,864 bytes are
        // accepted, one more is refused. EFBIG marks this case for the message below.
        if (keys.size() + static_cast<std::size_t>(got) > KEY_SCRIPT_LIMIT) {
            error = EFBIG;
            break;
        }
        keys.append(buffer, static_cast<std::size_t>(got));
    }
    // Every way out of the loop is a break, so this one close serves success and failure alike;
    // standard input is left open.
    if (path)
        close(descriptor);
    if (error == EFBIG) {
        keys.clear();
        return refuse("more than 64 MiB of keys");
    }
    if (error != 0)
        return refuse(std::strerror(error));
    return 0;
}

int checkDumpFiles(const HeadlessOptions& options, std::string& message)
{
    // With either path empty there is at most one dump, and nothing to compare.
    if (!options.screenPath.empty() && !options.mapPath.empty() &&
        sameFile(options.screenPath, options.mapPath)) {
        message = "--dump-screen and --dump-map name the same file '" + oneLine(options.mapPath) + "'";
        return HEADLESS_USAGE;
    }
    return 0;
}
