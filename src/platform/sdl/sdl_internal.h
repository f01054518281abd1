// sdl_internal.h -- what the desktop backend's files share with each other
// and with their tests: SDL's events into the shared key table, the display
// options, and the hooks by which the event pump reaches the window and the
// audio device.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"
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
// QUARVEL_FULLSCREEN (each may be null or empty: unset), over `base`. Each
// value not understood keeps base's and adds a line to `rejected` naming the
// variable, its value and the values it takes.
DisplayOptions readDisplayOptions(DisplayOptions base, const char* aspect, const char* filter,
                                  const char* fullscreen, std::vector<std::string>& rejected);

// A yes/no variable (QUARVEL_NO_CONFIG): 1, yes, on, true or 0, no, off,
// false in any case; unset or empty is `fallback`, anything else too, with a
// line in `rejected`.
bool readSwitch(const char* name, const char* value, bool fallback, std::vector<std::string>& rejected);

// ------------------------------------------------------- remembered settings

// What the window keeps between runs.
struct RememberedSettings {
    DisplayOptions options;
    PixelSize window{0, 0};  // the last windowed size; 0 x 0 when none yet
};

// The settings file: $XDG_CONFIG_HOME/quarvel/settings, or
// $HOME/.config/quarvel/settings when XDG_CONFIG_HOME is unset, empty or not
// absolute; "" when neither can be had.
std::string settingsPath(const char* configHome, const char* home);

// The file's text; false when it is damaged (a line not understood, a value
// out of range), and then `settings` is left as it was.
bool parseSettings(std::string_view text, RememberedSettings& settings);
std::string formatSettings(const RememberedSettings& settings);

// Read the file into `settings`. A missing file is no complaint; an
// unreadable or damaged one leaves `settings` alone and says why in
// `complaint`.
void loadSettings(const std::string& path, RememberedSettings& settings, std::string& complaint);

// Write the file whole under a temporary name and rename it into place,
// making its folder when missing: FILE_OK or the system's error number.
int saveSettings(const std::string& path, const RememberedSettings& settings);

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
// The mouse moved over the window: show the pointer again for a while.
void videoPointerMoved();
// Follow the notices (a failed file operation, line input) and the
// pointer's idle time; keep the settings file up to date. Called by the
// event pump.
void videoService();

// One drawn frame, as the window shows it: ARGB8888 pixels, row by row.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::string title;  // the window's title at that moment
};
// Draw the frame now, read it back from the renderer, then present it;
// false when there is no window or the renderer cannot be read.
bool videoCapture(Frame& frame);
// The screen of the graphics mode as it stands, then the palette last loaded.
void videoScreen(std::span<std::uint8_t, SCREEN_BYTES + PALETTE_BYTES> out);
SDL_Window* videoWindow();
// A live flight holds its motion keys (the frame-rate readout's time).
void videoFlying(bool flying);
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
// Mark the run as ended by the user (window closed or destroyed, SIGTERM,
// SIGINT, SIGHUP).
void requestQuit();
// SIGHUP (the terminal closed) asks to end the run as SIGTERM does; SDL
// itself catches only SIGINT and SIGTERM. Called once SDL's video is up.
void catchHangUp();

// Watch the window for being destroyed from outside (X11 only), and tell
// its message among SDL's window-system events.
void watchWindowDestruction(SDL_Window* window);
bool windowDestroyed(const SDL_SysWMEvent& event);
// Whether the window was destroyed from outside; nothing of it is then
// closed.
bool windowGone();

// The desktop's time of day, fixed by the end-to-end driver so that its
// screens can be compared with a headless run's.
void fixClock(ClockTime time);

// Monotonic nanoseconds, from a clock that needs no system call.
std::int64_t nowNanoseconds();

// What the backend is doing, readable from another thread: tests that drive
// the whole program push events and signals at the moments these show.
struct BackendActivity {
    std::atomic<std::uint64_t> waits{0};           // sleeps while waiting for the user
    std::atomic<std::uint64_t> hotServices{0};     // keyPressed countdowns run out
    std::atomic<bool> quitInLongOperation{false};  // the quit was seen from keyPressed
    // Test seams for the end-to-end driver, which types from another thread:
    // a capture asked for is made at the program's next wait for the user
    // (with screen memory at that moment); a quit armed for the next key is
    // requested at the first keyboard test after the program has read it, as
    // a close arriving at that moment would be.
    std::atomic<bool> captureWanted{false};
    std::atomic<bool> captureDone{false};
    Frame captured;
    std::array<std::uint8_t, SCREEN_BYTES + PALETTE_BYTES> capturedScreen{};  // then the palette
    std::atomic<bool> quitWithNextKey{false};
};
extern BackendActivity backendActivity;
