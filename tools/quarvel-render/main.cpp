// main.cpp -- quarvel-render: a scene rendered from options, with no window.
//
// It runs the same operations in the same order as the interactive program
// (defaults from the clock, Create Map, "P" K times, Render LandScape), so a
// scene's picture is byte for byte the file the program would save, then
// writes it as an indexed PNG or as the picture file itself, and the map as a
// grayscale PNG or raw 16-bit words. Exit status: 0 done, 1 a file could not
// be read or written, 2 a bad option or value.
#include <cstdio>
#include <memory>

#include "flight.h"
#include "options.h"
#include "outputs.h"
#include "platform/platform.h"
#include "scene_run.h"

int main(int argc, char** argv)
{
    protectFiles(true);
    RenderRequest request;
    if (const int status = parseOptions(argc, argv, request); status != 0)
        return status;
    if (request.help) {
        std::fwrite(HELP_TEXT.data(), 1, HELP_TEXT.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    if (request.version) {
        std::printf("%.*s %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), QUARVEL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    if (const int status = checkRequest(request); status != 0)
        return status;
    if (const int status = checkOutputFiles(request); status != 0)
        return status;
    if (const int status = openEncoders(request); status != 0)
        return status;
    // A scene with no device: no key stops it, nothing is shown.
    const std::unique_ptr<Scene> scene = makeScene(false);
    if (request.flight.requested)
        return flyScene(*scene, request);
    return request.fromRaw.empty() ? renderScene(*scene, request) : convertRaw(request);
}
