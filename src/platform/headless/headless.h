// headless.h -- controls of the headless backend, for quarvel-headless and tests.
//
// The headless backend keeps the screen and palette in RAM, takes its keys
// from a script and makes no sound and no delay. Keys follow typist
// semantics: the script is typed by someone who waits for the program, so a
// key is waiting only once the program waits for the user (a pass of a menu
// loop, or readKey itself). Long operations therefore run to the end unless a
// test injects a key at a chosen keyPressed call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Back to the start state: no keys, clock 00:00:00.00, VGA present, memory
// unlimited, no beeps counted, no quit, no dumps, no exit on exhaustion.
void headlessReset();

// The key script, one byte per code exactly as readKey returns it.
void headlessSetKeys(std::string_view keys);

// Make `key` wait at the `call`-th keyPressed call from now (1 = the next),
// whatever the program is doing: the way to stop a generation or a render.
void headlessInjectKey(std::uint64_t call, std::uint8_t key);

void headlessSetClock(ClockTime time);
void headlessSetVga(bool present);
// Give maxAvail a budget that every claimed block draws from.
void headlessSetMemory(std::size_t bytes);

// When the program waits for a key and the script is used up: write the
// dumps and end the process with status 3, or 1 with a message when a dump
// cannot be written (quarvel-headless). Without this a
// used-up script counts as a request to quit (tests).
void headlessExitWhenKeysRunOut(bool exit);

// Files to write by headlessWriteDumps ("" for none): the screen bytes
// (64,000) and then the 768 palette bytes last loaded, and the map bytes.
// The program's entry hands over its scene's screen and map.
void headlessSetDumps(std::string screenPath, std::string mapPath, std::span<const std::uint8_t> screenBytes,
                      std::span<const std::uint8_t> mapBytes);
// Write the dumps asked for; false when one could not be written, and then
// `failure` (when given) names it and says why.
bool headlessWriteDumps(std::string* failure = nullptr);

// Whether beep writes "beep" on standard error (it does after a reset).
void headlessEchoBeeps(bool echo);

// Lockstep, for tests that look at the program between its steps: the test
// runs the program on a thread of its own and, with lockstep on, the program
// stops at every wait for the user (each idle() call, that is each pass of a
// menu loop, and each readKey that finds no key waiting: the hold after a
// render, the picture viewer, a failed save, line input) and hands control
// to the test thread. That thread may look at and change anything (the
// screen, the settings, the key script, the files) until headlessResume.
enum class HeadlessPause { idle, readKey, finished };

// Turn lockstep on or off; call before the program thread starts.
void headlessLockstep(bool on);
// Test thread: wait until the program stops at a wait, or has finished.
HeadlessPause headlessAwaitPause();
// Test thread: let the stopped program go on to its next wait.
void headlessResume();
// Program thread: the program has returned; the last headlessAwaitPause
// answers finished.
void headlessProgramFinished();

// Append keys to the script (say, at a pause).
void headlessAppendKeys(std::string_view keys);

// What the program did.
int headlessBeepCount();
std::uint64_t headlessKeyPressedCalls();
bool headlessInGraphicsMode();
// The note last given to setTitleNote.
std::string headlessTitleNote();
// Script bytes not yet read.
std::size_t headlessKeysLeft();
