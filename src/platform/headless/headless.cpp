// headless.cpp -- the headless backend: RAM screen, scripted keys, no sound.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/typist.h"

namespace {

// Everything the backend knows, reset by headlessReset.
struct HeadlessState {
    Typist typist;  // the script and how far it is typed
    std::uint64_t keyPressedCalls = 0;
    std::uint64_t injectAtCall = 0;  // 0: nothing to inject
    std::uint8_t injectedKey = 0;
    ClockTime clock{0, 0, 0, 0};
    bool vga = true;
    bool memoryLimited = false;
    std::size_t memoryLeft = 0;
    int beeps = 0;
    bool graphicsMode = false;
    std::string titleNote;
    bool quit = false;
    bool exitWhenKeysRunOut = false;
    bool echoBeeps = true;
    std::array<std::uint8_t, PALETTE_BYTES> palette{};  // as last loaded
    std::string screenDump;
    std::string mapDump;
    std::span<const std::uint8_t> screenBytes;
    std::span<const std::uint8_t> mapBytes;
};

HeadlessState state;

// The hand-over between the program thread and the test thread in lockstep;
// apart from headlessReset, so that a reset never breaks a hand-over.
struct LockstepState {
    std::mutex mutex;
    std::condition_variable changed;
    bool on = false;
    bool stopped = false;   // the program waits for headlessResume
    bool finished = false;  // the program has returned
    HeadlessPause where = HeadlessPause::idle;
};

// Shared by the two threads, always under its mutex.
LockstepState lockstep;

// The program reaches a wait for the user: in lockstep, stop here until the
// test thread resumes it.
void pauseHere(HeadlessPause where)
{
    std::unique_lock lock(lockstep.mutex);
    if (!lockstep.on)
        return;
    lockstep.where = where;
    lockstep.stopped = true;
    lockstep.changed.notify_all();
    lockstep.changed.wait(lock, [] { return !lockstep.stopped; });
}

// The program waits for a key that the script does not have.
void keysRanOut()
{
    if (state.exitWhenKeysRunOut) {
        std::string failure;
        const bool written = headlessWriteDumps(&failure);
        if (!written)
            consoleError("quarvel-headless: " + failure);
        std::fflush(stdout);
        std::_Exit(written ? 3 : 1);
    }
    state.quit = true;
}

// Both parts, whole; 0 or the error number.
int writeParts(FileHandle& file, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second)
{
    for (const auto part : {first, second}) {
        std::size_t moved = 0;
        if (const int error = writeBlock(file, part, moved); error != FILE_OK)
            return error;
        if (moved != part.size())
            return EIO;
    }
    return FILE_OK;
}

// A dump is saved as a picture is: written without a name and put in place
// whole, so a full disk or a file-size limit leaves the old dump. A FIFO or
// a device (/dev/stdout) is written into. 0, or the error number.
int writeFile(const std::string& path, std::span<const std::uint8_t> first,
              std::span<const std::uint8_t> second)
{
    FileHandle file;
    if (isStream(path)) {
        int error = openStream(path, file);
        if (error == FILE_OK)
            error = writeParts(file, first, second);
        closeFile(file);
        return error;
    }
    int error = createTemporary(path, file);
    if (error == FILE_OK)
        error = writeParts(file, first, second);
    if (error != FILE_OK) {
        discardFile(file);
        return error;
    }
    return commitFile(file);
}

}  // namespace

// ------------------------------------------------------------- controls

void headlessReset()
{
    state = HeadlessState{};
}

void headlessSetKeys(std::string_view keys)
{
    state.typist = Typist{std::string(keys)};
}

void headlessInjectKey(std::uint64_t call, std::uint8_t key)
{
    state.injectAtCall = state.keyPressedCalls + call;
    state.injectedKey = key;
}

void headlessAppendKeys(std::string_view keys)
{
    state.typist.keys.append(keys);
}

void headlessLockstep(bool on)
{
    const std::lock_guard lock(lockstep.mutex);
    lockstep.on = on;
    lockstep.stopped = false;
    lockstep.finished = false;
}

HeadlessPause headlessAwaitPause()
{
    std::unique_lock lock(lockstep.mutex);
    lockstep.changed.wait(lock, [] { return lockstep.stopped || lockstep.finished; });
    return lockstep.stopped ? lockstep.where : HeadlessPause::finished;
}

void headlessResume()
{
    {
        const std::lock_guard lock(lockstep.mutex);
        lockstep.stopped = false;
    }
    lockstep.changed.notify_all();
}

void headlessProgramFinished()
{
    {
        const std::lock_guard lock(lockstep.mutex);
        lockstep.finished = true;
    }
    lockstep.changed.notify_all();
}

void headlessSetClock(ClockTime time)
{
    state.clock = time;
}
void headlessSetVga(bool present)
{
    state.vga = present;
}

void headlessSetMemory(std::size_t bytes)
{
    state.memoryLimited = true;
    state.memoryLeft = bytes;
}

void headlessExitWhenKeysRunOut(bool exit)
{
    state.exitWhenKeysRunOut = exit;
}

void headlessSetDumps(std::string screenPath, std::string mapPath, std::span<const std::uint8_t> screenBytes,
                      std::span<const std::uint8_t> mapBytes)
{
    state.screenDump = std::move(screenPath);
    state.mapDump = std::move(mapPath);
    state.screenBytes = screenBytes;
    state.mapBytes = mapBytes;
}

bool headlessWriteDumps(std::string* failure)
{
    bool ok = true;
    const auto dump = [&](const std::string& path, std::span<const std::uint8_t> first,
                          std::span<const std::uint8_t> second) {
        if (path.empty())
            return;
        if (const int error = writeFile(path, first, second); error != 0) {
            if (ok && failure != nullptr)
                *failure = "cannot write the dump '" + path + "': " + std::strerror(error);
            ok = false;
        }
    };
    dump(state.screenDump, state.screenBytes, state.palette);
    dump(state.mapDump, state.mapBytes, {});
    return ok;
}

void headlessEchoBeeps(bool echo)
{
    state.echoBeeps = echo;
}

int headlessBeepCount()
{
    return state.beeps;
}
std::uint64_t headlessKeyPressedCalls()
{
    return state.keyPressedCalls;
}
bool headlessInGraphicsMode()
{
    return state.graphicsMode;
}
std::string headlessTitleNote()
{
    return state.titleNote;
}
std::size_t headlessKeysLeft()
{
    return state.typist.keys.size() - state.typist.nextKey;
}

// ------------------------------------------------------------- display

bool detectVga()
{
    return state.vga;
}

void setGraphicsMode(ScreenSpan screen)
{
    std::fill(screen.begin(), screen.end(), std::uint8_t{0});
    state.graphicsMode = true;
}

void restoreTextMode()
{
    state.graphicsMode = false;
}

void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES> palette)
{
    std::copy(palette.begin(), palette.end(), state.palette.begin());
}

void presentFrame() {}

void setTitleNote(std::string_view note)
{
    state.titleNote.assign(note);
}

// ------------------------------------------------------------- keyboard

bool keyPressed()
{
    ++state.keyPressedCalls;
    if (state.keyPressedCalls == state.injectAtCall) {
        state.typist.keys.insert(state.typist.nextKey, 1, static_cast<char>(state.injectedKey));
        state.typist.keyWaiting = true;
    }
    return state.typist.keyWaiting || state.quit;
}

// Exactly the calls of keyPressed it stands for, counted alike; a key
// waiting or due to be injected among them is left to those calls.
bool keyFreeFor(std::uint32_t polls)
{
    if (state.typist.keyWaiting || state.quit)
        return polls == 0;
    const std::uint64_t last = state.keyPressedCalls + polls;
    if (state.injectAtCall > state.keyPressedCalls && state.injectAtCall <= last)
        return false;
    state.keyPressedCalls = last;
    return true;
}

std::uint8_t readKey()
{
    if (!state.typist.keyWaiting && !state.quit)
        pauseHere(HeadlessPause::readKey);
    if (state.quit)
        return KEY_ESC;
    std::uint8_t key = 0;
    if (!typistRead(state.typist, key)) {
        keysRanOut();
        return KEY_ESC;
    }
    return key;
}

void discardKeys()
{
    while (state.typist.keyWaiting && !state.quit)
        readKey();
}

void idle()
{
    pauseHere(HeadlessPause::idle);
    if (!state.quit && !typistWait(state.typist))
        keysRanOut();
}

// Scripted keys are taps: nothing is held.
void holdMotionKeys(bool) {}
bool heldMotion(std::array<std::int32_t, HELD_MOTION_KEYS>&)
{
    return false;
}

bool quitRequested()
{
    return state.quit;
}

// ------------------------------------------------------ speaker, clock, memory

void beep()
{
    ++state.beeps;
    if (state.echoBeeps)
        consoleError("beep");
}

ClockTime readClock()
{
    return state.clock;
}

std::size_t maxAvail()
{
    return state.memoryLimited ? state.memoryLeft : std::numeric_limits<std::size_t>::max();
}

bool allocateBlock(std::size_t size)
{
    if (!state.memoryLimited)
        return true;
    if (size > state.memoryLeft)
        return false;
    state.memoryLeft -= size;
    return true;
}

void freeBlock(std::size_t size)
{
    if (state.memoryLimited)
        state.memoryLeft += size;
}

// Scripted keys are taps, so a flight draws each frame at its key.
int flightWorkers()
{
    return 0;
}
