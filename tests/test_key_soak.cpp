// Key soak: 100,000 keys from a seeded generator through the whole program on
// the headless backend, with generations and renders cut short by keys
// injected at random keyPressed calls. The lockstep watcher checks every
// pass (one cursor mark on a menu row, every setting in its range) and every
// finished render (no pixel in 167..255); at the end every file left is a
// whole picture, and a second run from the same seed gives the same screens
// and the same files.
//
// QUARVEL_SOAK_KEYS sets the number of keys (the sanitizer suite runs fewer),
// QUARVEL_SOAK_SEED the generator's seed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "program_watch.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t DEFAULT_KEYS = 100000;
constexpr std::uint64_t DEFAULT_SEED = 0x51A4E7;

// Percent of passes that arm an injected key, and the furthest keyPressed
// call it may wait for: a whole generation makes 349,521 calls.
constexpr int INJECT_PERCENT = 25;
constexpr int INJECT_SPAN = 400000;

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// The soak's own generator (xorshift64*), so that a seed gives the same keys
// with every standard library.
struct SoakRandom {
    std::uint64_t state;
};

std::uint32_t below(SoakRandom& random, std::uint32_t n)
{
    random.state ^= random.state >> 12;
    random.state ^= random.state << 25;
    random.state ^= random.state >> 27;
    return static_cast<std::uint32_t>((random.state * 2685821657736338717u) >> 32) % n;
}

// Characters typed as file names and stray keys: never "/", so that no
// picture leaves the soak's directory.
const std::string NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- ";

// One key, by weight: mostly cursor movement and selection, so that every
// row and command comes up often; now and then Esc, "L", "P", a letter, a
// stray byte or an extended key that means nothing. On the Quit row a key
// that would quit is mostly turned into a move, so that a run lasts long
// enough to create maps and render them.
std::string drawKey(SoakRandom& random, bool onQuitRow)
{
    const std::uint32_t roll = below(random, 100);
    const bool selects = (roll >= 44 && roll < 54) || (roll >= 61 && roll < 76);  // Right, Enter, Space, Esc
    if (onQuitRow && selects && below(random, 10) != 0)
        return below(random, 2) != 0 ? UP : DOWN;
    if (roll < 22)
        return UP;
    if (roll < 44)
        return DOWN;
    if (roll < 54)
        return RIGHT;
    if (roll < 61)
        return LEFT;
    if (roll < 69)
        return ENTER;
    if (roll < 74)
        return " ";
    if (roll < 76)
        return ESC;
    if (roll < 78)
        return below(random, 2) != 0 ? "L" : "l";
    if (roll < 81)
        return below(random, 2) != 0 ? "P" : "p";
    if (roll < 84)
        return below(random, 2) != 0 ? "+" : "-";
    if (roll < 93)
        return std::string(
            1, NAME_CHARACTERS[below(random, static_cast<std::uint32_t>(NAME_CHARACTERS.size()))]);
    if (roll < 95)
        return "\b";
    if (roll < 98) {
        const char stray = static_cast<char>(1 + below(random, 255));
        return stray == '/' ? std::string("?") : std::string(1, stray);
    }
    return std::string{'\0', static_cast<char>(below(random, 256))};
}

// A plain key to inject: something that stops a long operation and then
// does a little of everything as the menu's next command.
char drawInjectedKey(SoakRandom& random)
{
    static const char KEYS[] = {'\r', ' ', '\x1b', 'x', 'L', 'P', '+', '-', 'q'};
    return KEYS[below(random, sizeof KEYS)];
}

std::uint64_t mix(std::uint64_t digest, std::uint64_t value)
{
    return (digest ^ value) * 0x100000001B3u + (digest >> 29);
}

// The screen and palette, eight bytes at a time.
std::uint64_t screenDigest(std::uint64_t digest)
{
    for (std::size_t i = 0; i < scene.screen.size(); i += 8) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b)
            word = word << 8 | scene.screen[i + b];
        digest = mix(digest, word);
    }
    for (const std::uint8_t component : scene.palette)
        digest = mix(digest, component);
    return digest;
}

// What one soak did and saw.
struct SoakResult {
    std::uint64_t keys = 0;                // keys from the generator typed, one at each wait that had none
    std::uint64_t injected = 0;            // injected keys that arrived
    std::uint64_t stopped = 0;             // ... of them in the middle of a generation or a render
    std::uint64_t generationsStopped = 0;  // ... of those, stopping a generation
    std::uint64_t rendersStopped = 0;      // ... and stopping a render
    std::uint64_t runs = 0;                // program starts (a Quit ends a run; the next starts afresh)
    std::uint64_t passes = 0;
    std::uint64_t waits = 0;
    std::uint64_t renders = 0;
    std::uint64_t screens = 0;                 // digest of the screen at every pass
    std::map<std::string, std::string> files;  // name -> size and digest, at the end
    std::string fault;                         // the first property that failed
    double seconds = 0;
};

std::map<std::string, std::string> filesIn(const fs::path& directory)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        std::uint64_t digest = 0;
        for (const std::uint8_t byte : bytes)
            digest = mix(digest, byte);
        files[entry.path().filename().string()] =
            (entry.is_regular_file() && !entry.is_symlink() ? "file of " : "odd entry of ") +
            std::to_string(bytes.size()) + " bytes, digest " + std::to_string(digest);
    }
    return files;
}

SoakResult soak(std::uint64_t seed, std::uint64_t keys, const fs::path& directory)
{
    const fs::path home = fs::current_path();
    fs::current_path(directory);
    const auto start = std::chrono::steady_clock::now();
    SoakRandom random{seed | 1};
    SoakResult result;
    result.screens = 1469598103934665603u;
    while (result.keys < keys && result.fault.empty()) {
        headlessReset();
        ++result.runs;
        std::uint64_t injectAt = 0;   // keyPressed call of the armed injection; 0: none
        std::uint64_t lastCalls = 0;  // keyPressed calls at the last pause
        const WatchReport report = watchProgram(scene, [&](HeadlessPause pause) {
            const std::uint64_t calls = headlessKeyPressedCalls();
            if (injectAt != 0 && calls >= injectAt) {
                ++result.injected;
                // A menu pass makes one call; a long operation thousands.
                if (injectAt > lastCalls + 1) {
                    ++result.stopped;
                    // A generation leaves the key that stopped it for the
                    // menu's next pass; a render throws it away. The soak
                    // types its own keys one at a time, only when none is
                    // left, so a key still unread here is the injected one.
                    if (headlessKeysLeft() > 0)
                        ++result.generationsStopped;
                    else
                        ++result.rendersStopped;
                }
                injectAt = 0;
            }
            lastCalls = calls;
            if (pause == HeadlessPause::idle) {
                result.screens = screenDigest(result.screens);
                if (injectAt == 0 && below(random, 100) < INJECT_PERCENT) {
                    const std::uint64_t call = 1 + below(random, INJECT_SPAN);
                    headlessInjectKey(call, static_cast<std::uint8_t>(drawInjectedKey(random)));
                    injectAt = headlessKeyPressedCalls() + call;
                }
            }
            // One key whenever the program waits with none left; when all
            // have been typed, the next wait ends the run.
            if (headlessKeysLeft() == 0 && result.keys < keys) {
                const MarkPosition mark = findMark(scene);
                headlessAppendKeys(drawKey(random, pause == HeadlessPause::idle && mark.row == 20));
                ++result.keys;
            }
        });
        result.passes += report.passes;
        result.waits += report.waits;
        result.renders += report.renders;
        if (!report.fault.empty())
            result.fault = "run " + std::to_string(result.runs) + ", " + report.fault;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::current_path(home);
    result.files = filesIn(directory);
    return result;
}

}  // namespace

TEST(KeySoak, EveryPassKeepsItsInvariantsAndTheSeedReplays)
{
    const std::uint64_t keys = fromEnvironment("QUARVEL_SOAK_KEYS", DEFAULT_KEYS);
    const std::uint64_t seed = fromEnvironment("QUARVEL_SOAK_SEED", DEFAULT_SEED);
    const SoakResult first = soak(seed, keys, freshDirectory());
    std::printf(
        "soak: %llu keys and %llu injected (%llu stopping a long operation: %llu generations, %llu "
        "renders), %llu runs, %llu passes, %llu waits, %llu renders, %zu files, %.1f s\n",
        static_cast<unsigned long long>(first.keys), static_cast<unsigned long long>(first.injected),
        static_cast<unsigned long long>(first.stopped),
        static_cast<unsigned long long>(first.generationsStopped),
        static_cast<unsigned long long>(first.rendersStopped), static_cast<unsigned long long>(first.runs),
        static_cast<unsigned long long>(first.passes), static_cast<unsigned long long>(first.waits),
        static_cast<unsigned long long>(first.renders), first.files.size(), first.seconds);
    ASSERT_TRUE(first.fault.empty()) << first.fault;
    EXPECT_EQ(first.keys, keys);
    EXPECT_GT(first.renders, 0u) << "the keys should reach every command";
    EXPECT_GT(first.generationsStopped, 0u) << "injected keys should stop generations";
    EXPECT_GT(first.rendersStopped, 0u) << "injected keys should stop renders";
    for (const auto& [name, entry] : first.files) {
        EXPECT_TRUE(name.ends_with(".RAW") && entry.starts_with("file of 64000 bytes"))
            << name << ": " << entry;
    }

    const SoakResult second = soak(seed, keys, freshDirectory());
    EXPECT_TRUE(second.fault.empty()) << second.fault;
    EXPECT_EQ(second.screens, first.screens) << "the screens of a replay differ";
    EXPECT_EQ(second.files, first.files) << "the files of a replay differ";
    EXPECT_EQ(second.passes, first.passes);
    EXPECT_EQ(second.renders, first.renders);
    EXPECT_EQ(second.injected, first.injected);
    EXPECT_EQ(second.stopped, first.stopped);
    EXPECT_EQ(second.generationsStopped, first.generationsStopped);
    EXPECT_EQ(second.rendersStopped, first.rendersStopped);
}
