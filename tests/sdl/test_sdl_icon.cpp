// test_sdl_icon.cpp -- the window's icon, compiled into the desktop backend,
// reads back as the 64 x 64 landscape.
#include <gtest/gtest.h>

#include <set>

#include "platform/sdl/sdl_internal.h"

TEST(WindowIcon, IsTheSixtyFourPixelLandscape)
{
    SDL_Surface* icon = loadWindowIcon();
    ASSERT_NE(icon, nullptr) << SDL_GetError();
    EXPECT_EQ(icon->w, 64);
    EXPECT_EQ(icon->h, 64);
    // A picture, not a blank: sky, sea and hills give many colours.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(icon, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    std::set<Uint32> colours;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
        colours.insert(row, row + rgba->w);
    }
    EXPECT_GT(colours.size(), 100u);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(icon);
}
