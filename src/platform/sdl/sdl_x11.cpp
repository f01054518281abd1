// sdl_x11.cpp -- a window destroyed from outside (xdotool windowclose, a
// killed window manager client) ends the run as Quit does.
//
// SDL sees no close request then: the window is simply gone, and Xlib's
// default error handler would end the process (status 1) at the next call
// that names it. The window's DestroyNotify, and any X error about it, is
// taken as the user's quit instead, and its later errors are ignored. The
// program then leaves SDL's window and video as they are: closing them would
// send requests about the window after SDL has put Xlib's handler back.

// Our names first: X11's headers define macros such as None.
// clang-format off
#include "platform/sdl/sdl_internal.h"
#include <SDL_syswm.h>
// clang-format on

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X window of ours, 0 when none is watched.
Window watched = 0;

// Set once the window is known to be gone.
bool gone = false;

// Xlib's handler before ours, for errors that are not about our window.
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error)
{
    if (watched != 0 && error->resourceid == watched) {
        gone = true;
        requestQuit();
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void watchWindowDestruction(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    watched = info.info.x11.window;
    gone = false;
    previousHandler = XSetErrorHandler(onXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool windowDestroyed(const SDL_SysWMEvent& event)
{
    const SDL_SysWMmsg* message = event.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 && watched != 0 &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == watched)
        gone = true;
    return gone;
}

bool windowGone()
{
    return gone;
}

#else

void watchWindowDestruction(SDL_Window*) {}

bool windowGone()
{
    return false;
}

bool windowDestroyed(const SDL_SysWMEvent&)
{
    return false;
}

#endif
