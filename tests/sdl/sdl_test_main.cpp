// sdl_test_main.cpp -- the desktop tests run on SDL's dummy video driver with
// the software renderer, so no display is needed (a caller may choose others),
// and never with the user's remembered window settings.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("QUARVEL_NO_CONFIG", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
