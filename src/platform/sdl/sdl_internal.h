// sdl_internal.h -- what the desktop backend's files share with each other
// and with their tests: SDL's events into the shared key table, the display
// options, and the hooks by which the event pump reaches the window and the
// audio device.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/keys.h"
#include "platform/presentation.h"

// ------------------------------------------------------------------- keys

// Turn one key-down or text-input event into buffered keys or a window
// action through the shared key table. Other events are ignored.
WindowAction translateKeyEvent(const SDL_Event& event, KeyboardState& keyboard);

// --------------------------------------------------------------- display

struct DisplayOptions {
    Aspect aspect = Aspect::Monitor;
    Filter filter = Filter::Sharp;
    bool fullscreen = false;
};

// The options from the values of QUARVEL_ASPECT, QUARVEL_FILTER and
// QUARVEL_FULLSCREEN (each may be null). A value not understood keeps the
// default and is named in `rejected` (null when all were understood).
DisplayOptions readDisplayOptions(const char* aspect, const char* filter, const char* fullscreen,
                                  const char** rejected);

// ------------------------------------------------------------ backend hooks

// Whether the window and its renderer exist.
bool videoReady();
// Show the screen if it changed (or must be redrawn) and the rate allows.
// `waiting` says the program waits for the user, so the present costs
// nothing and only the 60 Hz ceiling applies.
void videoPresentIfDue(bool waiting);
void videoWindowEvent(const SDL_WindowEvent& event);
void videoAction(WindowAction action);
// The renderer lost its textures (or only their contents).
void videoRenderReset(bool deviceLost);
// Close the window and leave SDL's video (and with it the signal handlers).
void videoShutdown();
// The launcher's icon at 64 x 64 as a new surface (nullptr if SDL cannot
// read it), and the window given it.
SDL_Surface* loadWindowIcon();
void setWindowIcon(SDL_Window* window);

// An audio device went away; ours is then closed and counts as none.
void soundDeviceRemoved(const SDL_AudioDeviceEvent& event);
// Pause our device once the tone has drained, so it does not run idle.
void soundService();
// Close the device, if open, and leave SDL's audio.
void soundShutdown();
// The device the beep plays on, 0 when none is open; its granted format.
SDL_AudioDeviceID soundDevice();
SDL_AudioSpec soundFormat();

// Read and act on every waiting SDL event.
void pumpEvents();
// Wait up to `milliseconds` for an event (without spinning), then pump.
void waitEvents(int milliseconds);
// Mark the run as ended by the user (window closed, SIGTERM, SIGINT).
void requestQuit();

// Monotonic nanoseconds, from a clock that needs no system call.
std::int64_t nowNanoseconds();

// What the backend is doing, readable from another thread: tests that drive
// the whole program push events and signals at the moments these show.
struct BackendActivity {
    std::atomic<std::uint64_t> waits{0};        // sleeps while waiting for the user
    std::atomic<std::uint64_t> hotServices{0};  // keyPressed countdowns run out
    std::atomic<bool> quitInLongOperation{false};  // the quit was seen from keyPressed
};
extern BackendActivity backendActivity;
