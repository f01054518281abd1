// sdl_icon.cpp -- the window's icon, the same landscape as the launcher's.
#include "sdl_internal.h"

namespace {

// The 64 x 64 BMP, its bytes filled in by the build from window_icon.bmp.
constexpr unsigned char WINDOW_ICON_BMP[] = {
#include "window_icon_bytes.inc"
};

}  // namespace

SDL_Surface* loadWindowIcon()
{
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(WINDOW_ICON_BMP, sizeof WINDOW_ICON_BMP), 1);
}

void setWindowIcon(SDL_Window* window)
{
    SDL_Surface* icon = loadWindowIcon();
    if (icon == nullptr)
        return;  // a window without its icon is still the window
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
