// sdl_internal.h -- what the desktop backend's files share with each other
// and with their tests: the pure key and geometry rules, and the hooks by
// which the event pump reaches the window and the audio device.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>

// ------------------------------------------------------------------- keys

// One entry of the keyboard buffer, as the BIOS kept it: a plain code, or
// code 0 with the scan code of an extended key.
struct QueuedKey {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
};

// The BIOS buffer held 15 keys; typing beyond that was lost.
inline constexpr int KEY_QUEUE_SIZE = 15;

// The keyboard as the program sees it, filled from SDL events.
struct KeyboardState {
    std::array<QueuedKey, KEY_QUEUE_SIZE> keys{};
    int first = 0;                // index of the oldest key
    int count = 0;                // keys waiting, 0..KEY_QUEUE_SIZE
    bool scanPending = false;     // readKey gave the 0 of an extended key
    std::uint8_t pendingScan = 0; // ... and this scan code comes next
    std::uint16_t textMod = 0;    // modifiers of the last key-down, for its text
};

// What a key event asks of the window rather than of the program.
enum class WindowAction { None, ToggleFullscreen, ToggleAspect, ToggleFilter };

// Append a key; false (and nothing stored) when the buffer is full.
bool pushKey(KeyboardState& keyboard, QueuedKey key);
// Take the oldest key; false when none waits.
bool popKey(KeyboardState& keyboard, QueuedKey& key);
// Empty the buffer and forget a pending scan code.
void clearKeys(KeyboardState& keyboard);

// Turn one key-down or text-input event into buffered keys or a window
// action. Other events are ignored.
WindowAction translateKeyEvent(const SDL_Event& event, KeyboardState& keyboard);

// --------------------------------------------------------------- display

// How the 320 x 200 picture is shaped: as the 4:3 monitor showed it (each
// pixel 5 wide by 6 tall) or with square pixels (8:5).
enum class Aspect { Monitor, Square };

// How it is enlarged: nearest to an integer multiple, then linear to the
// window (crisp, even rows), or plain nearest.
enum class Filter { Sharp, Nearest };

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

// The picture's rectangle in an output of width x height pixels: the largest
// one of the aspect that fits, centred, the rest black.
SDL_Rect letterboxRect(int width, int height, Aspect aspect);

// The size of the integer-multiple image that sharp scaling draws before the
// linear step into `picture`: each axis the smallest multiple of the screen
// at least as large as the picture, kept within the renderer's limits.
SDL_Point sharpTargetSize(SDL_Rect picture, int maxWidth, int maxHeight);

// The window's first size: the largest of 3x, 4x and 5x of the aspect's base
// (320 x 240 or 320 x 200) that fits the usable desktop; 3x when none does.
SDL_Point firstWindowSize(SDL_Rect usable, Aspect aspect);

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
