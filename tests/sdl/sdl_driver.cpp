// sdl_driver.cpp -- quarvel-sdl-driver: the desktop program with a typist
// thread that types a scenario's keys as SDL events, waiting for the program
// like a person would, and then ends the run by closing the window or by a
// signal at the scenario's moment.
//
// quarvel-sdl-driver SCENARIO close|term|int|hup [CAPTURE_FOLDER]
//
// Besides the program's own output it writes to standard error the lines
// "quit-to-exit-ms N" (from the request to the return of the program) and
// "quit-in-long-operation yes|no" (whether keyPressed saw the request).
// A capturing scenario writes, at its moment, the window's frame read back
// from the renderer (frame.argb: width and height as 32-bit words, then the
// ARGB pixels), the screen memory and palette of that moment (screen.bin, as
// quarvel-headless dumps them) and the
// window's title (title.txt) into CAPTURE_FOLDER, and then types Esc.
// The program's clock reads 00:00:00.00, as quarvel-headless's does.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "shell/quarvel.h"

namespace {

using Clock = std::chrono::steady_clock;

// One thing the typist does: a key (a key-down and maybe its text).
struct Typed {
    SDL_Scancode scancode;
    const char* text;
    Uint16 mod = KMOD_NONE;
};

// When the run is ended after the scenario's keys.
enum class Moment {
    Waiting,      // the program waits for the user again
    Operation,    // a long operation is running (keyPressed polled in a loop)
    AfterDelay,   // 200 ms after the last key
    NextKeyTest,  // at the first keyboard test after the program read the last key
    Capture,      // the program waits again: capture, type Esc, wait again
};

struct Scenario {
    const char* name;
    std::vector<Typed> keys;
    Moment moment;
};

const Typed UP{SDL_SCANCODE_UP, nullptr};
const Typed DOWN{SDL_SCANCODE_DOWN, nullptr};
const Typed ENTER{SDL_SCANCODE_RETURN, nullptr};

std::vector<Typed> repeat(const Typed& key, int count)
{
    return std::vector<Typed>(static_cast<std::size_t>(count), key);
}

std::vector<Typed> join(std::initializer_list<std::vector<Typed>> parts)
{
    std::vector<Typed> keys;
    for (const auto& part : parts)
        keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// The panel's rows: the cursor starts on row 2 (Seed); 5 is the render
// mode, 13 the file name, 17 Create Map, 18 Render; Up from 2 wraps to 20.
const std::vector<Typed> TO_CREATE_MAP = repeat(UP, 4);
const std::vector<Typed> FILE_NAME_QUARVEL = {
    {SDL_SCANCODE_Q, "Q"}, {SDL_SCANCODE_U, "U"}, {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_R, "R"},
    {SDL_SCANCODE_V, "V"}, {SDL_SCANCODE_E, "E"}, {SDL_SCANCODE_L, "L"},
};

const std::vector<Scenario> scenarios = {
    {"menu", {}, Moment::Waiting},
    // A map is made in about a millisecond, too soon to end the run inside it:
    // the request comes once the menu waits again.
    {"createmap", join({TO_CREATE_MAP, {ENTER}}), Moment::Waiting},
    // Full detail (row 5 twice), a map, then Render.
    {"render", join({repeat(DOWN, 3), {ENTER, ENTER}, repeat(UP, 7), {ENTER, DOWN, ENTER}}),
     Moment::Operation},
    {"filename", join({repeat(DOWN, 11), {ENTER, {SDL_SCANCODE_A, "A"}, {SDL_SCANCODE_B, "B"}}}),
     Moment::Waiting},
    // The test makes QUARVEL.RAW a directory, so the save fails and retries.
    {"savebeep", join({repeat(DOWN, 11), {ENTER}, FILE_NAME_QUARVEL, {ENTER}}), Moment::AfterDelay},
    {"saveretry", join({repeat(DOWN, 11), {ENTER}, FILE_NAME_QUARVEL, {ENTER}}), Moment::Waiting},
    // A quick view held, then F and two steps of flight.
    {"flight", join({TO_CREATE_MAP, {ENTER, DOWN, ENTER, {SDL_SCANCODE_F, "f"}, UP, UP}}), Moment::Waiting},
    // The test makes the folder read-only: the save fails and waits.
    {"savereadonly", join({repeat(DOWN, 11), {ENTER}, FILE_NAME_QUARVEL, {ENTER}}), Moment::Capture},
    // The quit lands inside the generation: at its first keyboard test.
    {"quitingeneration", join({TO_CREATE_MAP, {ENTER}}), Moment::NextKeyTest},
    // ... and inside a full-detail render, after a map has been made.
    {"quitinrender", join({repeat(DOWN, 3), {ENTER, ENTER}, repeat(UP, 7), {ENTER, DOWN, ENTER}}),
     Moment::NextKeyTest},
    // The window as it first shows the panel.
    {"panelcapture", {}, Moment::Capture},
    // "L" with no picture of the name.
    {"loadmissing", {{SDL_SCANCODE_L, "L"}}, Moment::Waiting},
    // The window's keys: square pixels, and nearest on top of it.
    {"aspectkey", {{SDL_SCANCODE_F12, nullptr}}, Moment::Waiting},
    {"filterkey", {{SDL_SCANCODE_F12, nullptr, KMOD_LSHIFT}}, Moment::Waiting},
};

// When the typist asked the program to end; read by main after the run.
std::atomic<Clock::rep> quitAt{0};

[[noreturn]] void giveUp(const char* why)
{
    std::fprintf(stderr, "quarvel-sdl-driver: %s\n", why);
    std::fflush(stderr);
    _exit(4);
}

// Spin until `done` holds, for at most 30 s.
template <typename Condition>
void waitUntil(Condition done, const char* what)
{
    const auto start = Clock::now();
    while (!done()) {
        if (Clock::now() - start > std::chrono::seconds(30))
            giveUp(what);
        std::this_thread::yield();
    }
}

std::uint64_t waits()
{
    return backendActivity.waits.load();
}
std::uint64_t hotServices()
{
    return backendActivity.hotServices.load();
}

void push(const SDL_Event& event)
{
    SDL_Event copy = event;
    if (SDL_PushEvent(&copy) != 1)
        giveUp("cannot push an event");
}

// Type a key and wait until the program has acted on it and waits again:
// the wait under way when the key came may end on it, the next one starts
// only after the program has taken it.
void type(const Typed& key)
{
    const std::uint64_t before = waits();
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.scancode = key.scancode;
    down.key.keysym.mod = key.mod;
    push(down);
    if (key.text != nullptr) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        SDL_strlcpy(text.text.text, key.text, sizeof text.text.text);
        push(text);
    }
    // Let go of it, as a keyboard does: a flight key held would move on.
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    push(up);
    waitUntil([&] { return waits() >= before + 2; }, "the program did not take a key");
}

void endRun(const std::string& how)
{
    quitAt = Clock::now().time_since_epoch().count();
    if (how == "close") {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        push(close);
    } else {
        kill(getpid(), how == "term" ? SIGTERM : how == "hup" ? SIGHUP : SIGINT);
    }
}

// Ask the program for its frame at its next wait and keep what it gave.
void capture(const std::string& folder)
{
    backendActivity.captureWanted = true;
    waitUntil([] { return backendActivity.captureDone.load(); }, "the program did not capture its frame");
    const Frame& frame = backendActivity.captured;
    std::ofstream pixels(folder + "/frame.argb", std::ios::binary);
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(frame.width),
                                   static_cast<std::uint32_t>(frame.height)};
    pixels.write(reinterpret_cast<const char*>(size), sizeof size);
    pixels.write(reinterpret_cast<const char*>(frame.pixels.data()),
                 static_cast<std::streamsize>(frame.pixels.size() * sizeof(std::uint32_t)));
    std::ofstream(folder + "/screen.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(backendActivity.capturedScreen.data()),
               static_cast<std::streamsize>(backendActivity.capturedScreen.size()));
    std::ofstream(folder + "/title.txt") << frame.title;
    if (!pixels)
        giveUp("cannot write the capture");
}

void typist(const Scenario& scenario, std::string how, std::string folder)
{
    // The menu has started once the program first waits for the user.
    waitUntil([] { return waits() >= 2; }, "the menu did not start");
    const bool typeAll = scenario.moment == Moment::Waiting || scenario.moment == Moment::Capture;
    const std::size_t typed = scenario.keys.size() - (typeAll ? 0 : 1);
    for (std::size_t i = 0; i < typed; ++i)
        type(scenario.keys[i]);
    switch (scenario.moment) {
        case Moment::Waiting: {
            const std::uint64_t before = waits();
            waitUntil([&] { return waits() > before; }, "the program did not wait");
            break;
        }
        case Moment::Operation: {
            // A menu pass also runs keyPressed's countdown out once per wait;
            // an operation does so again and again with no wait between.
            std::uint64_t seenWaits = waits();
            std::uint64_t busy = hotServices();
            const std::uint64_t idle = seenWaits;
            SDL_Event down{};
            down.type = SDL_KEYDOWN;
            down.key.keysym.scancode = scenario.keys.back().scancode;
            push(down);
            waitUntil(
                [&] {
                    if (waits() != seenWaits) {
                        seenWaits = waits();
                        busy = hotServices();
                    }
                    return hotServices() >= busy + 3 || waits() >= idle + 3;
                },
                "the operation did not start");
            break;
        }
        case Moment::NextKeyTest: {
            backendActivity.quitWithNextKey = true;
            const Typed& last = scenario.keys.back();
            SDL_Event down{};
            down.type = SDL_KEYDOWN;
            down.key.keysym.scancode = last.scancode;
            push(down);
            // The program asks itself to quit; wait for it to end.
            quitAt = Clock::now().time_since_epoch().count();
            return;
        }
        case Moment::Capture:
            capture(folder);
            type({SDL_SCANCODE_ESCAPE, nullptr});
            break;
        case Moment::AfterDelay: {
            SDL_Event down{};
            down.type = SDL_KEYDOWN;
            down.key.keysym.scancode = scenario.keys.back().scancode;
            push(down);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            break;
        }
    }
    endRun(how);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        giveUp("usage: quarvel-sdl-driver SCENARIO close|term|int|hup [CAPTURE_FOLDER]");
    const std::string name = argv[1];
    const std::string how = argv[2];
    const std::string folder = argc == 4 ? argv[3] : ".";
    const Scenario* chosen = nullptr;
    for (const Scenario& scenario : scenarios) {
        if (name == scenario.name)
            chosen = &scenario;
    }
    if (chosen == nullptr || (how != "close" && how != "term" && how != "int" && how != "hup"))
        giveUp("unknown scenario or way to end");

    fixClock({0, 0, 0, 0});
    std::thread thread(typist, *chosen, how, folder);
    const int status = quarvelMain(*makeScene(true));
    const auto ended = Clock::now().time_since_epoch().count();
    thread.join();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(ended - quitAt));
    std::fprintf(stderr, "quit-to-exit-ms %lld\n", static_cast<long long>(elapsed.count()));
    std::fprintf(stderr, "quit-in-long-operation %s\n", backendActivity.quitInLongOperation ? "yes" : "no");
    return status;
}
