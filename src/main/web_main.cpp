// web_main.cpp -- the program in a browser page, and what the page's buttons
// ask of it: the current picture as PNG or .RAW, and a .RAW from the user's
// computer opened as L opens one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture_file.h"
#include "picture/png_export.h"
#include "platform/platform.h"
#include "platform/web/web.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/quarvel.h"

namespace {

// The page's one scene, made by main(); the page's buttons call in beside
// the program's run (between its waits) and act on it too.
std::unique_ptr<Scene> programScene;

// What the page's download buttons ask for.
enum class Download { SmallPng = 0, LookPng = 1, Raw = 2 };

// The picture as RGBA under the render palette, each pixel repeated
// scaleX x scaleY times.
std::vector<std::uint8_t> pictureRgba(std::span<const std::uint8_t, SCREEN_BYTES> picture, int scaleX,
                                      int scaleY)
{
    const std::array<std::uint8_t, PALETTE_BYTES> palette = buildRenderPalette(paletteKind);
    const int width = SCREEN_WIDTH * scaleX;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * SCREEN_HEIGHT * scaleY * 4);
    std::size_t out = 0;
    for (int y = 0; y < SCREEN_HEIGHT * scaleY; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index =
                picture[static_cast<std::size_t>(y / scaleY) * SCREEN_WIDTH + x / scaleX];
            for (int c = 0; c < 3; ++c)
                rgba[out++] = widenComponent(palette[static_cast<std::size_t>(index) * 3 + c]);
            rgba[out++] = 255;
        }
    }
    return rgba;
}

}  // namespace

// The picture the file name row names (the one L would show), for download.
extern "C" void webDownloadPicture(int what)
{
    std::array<std::uint8_t, SCREEN_BYTES> picture{};
    const std::string name = programScene->settings.fileName;
    if (!readPicture(name, picture)) {
        webNotice("There is no picture " + name + std::string(PICTURE_EXTENSION) +
                  " yet: render one, or open a .RAW file.");
        return;
    }
    switch (static_cast<Download>(what)) {
        case Download::SmallPng:
            webOfferPng(pictureRgba(picture, 1, 1), SCREEN_WIDTH, SCREEN_HEIGHT, name + ".png");
            break;
        case Download::LookPng:
            webOfferPng(pictureRgba(picture, ASPECT_SCALE_X, ASPECT_SCALE_Y), SCREEN_WIDTH * ASPECT_SCALE_X,
                        SCREEN_HEIGHT * ASPECT_SCALE_Y, name + "-4x3.png");
            break;
        case Download::Raw:
            webOfferFile(picture, name + std::string(PICTURE_EXTENSION));
            break;
    }
}

// A file from the user's computer: kept in the picture storage under its name
// (the first 8 characters before the extension, as the file name row keeps
// them) and shown by L. A file too short to be a picture changes nothing.
extern "C" void webOpenPicture(const std::uint8_t* bytes, int size, const char* fileName)
{
    std::string name = fileName;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    name = name.substr(0, 8);
    if (size < SCREEN_BYTES) {
        webNotice(std::string(fileName) + " is not a picture: it has " + std::to_string(size) +
                  " bytes, a picture has 64,000. Nothing was changed.");
        return;
    }
    if (name.empty() ||
        !storePicture(name, std::span<const std::uint8_t, SCREEN_BYTES>(bytes, SCREEN_BYTES))) {
        webNotice(std::string(fileName) + " could not be kept in the browser's storage.");
        return;
    }
    programScene->settings.fileName = name;
    webTypeKey('L');
}

int main()
{
    if (!webStart())
        return 2;
    programScene = makeScene(true);
    const int status = quarvelMain(*programScene);
    webFinish(status);
    return status;
}
