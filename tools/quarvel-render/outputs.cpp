// outputs.cpp -- quarvel-render's files: the picture (indexed PNG or the
// 64,000-byte picture file), the height map, and --from-raw's conversion.
// Every file is written whole under a temporary name and renamed into place.
#include "outputs.h"

#include <cstring>
#include <span>

#include "options.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/settings.h"

namespace {

// Write the bytes where -o or --heightmap said; "-" is standard output.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::string& message)
{
    std::string error;
    if (path == "-") {
        if (writeStandardOutput(bytes, error))
            return true;
        message = "cannot write to standard output: " + error;
        return false;
    }
    if (writeFileReplacing(path, bytes, error))
        return true;
    message = "cannot write '" + path + "': " + error;
    return false;
}

int pictureToPng(const std::span<const std::uint8_t, SCREEN_BYTES> pixels, const RenderRequest& request,
                 const std::vector<PngText>& texts)
{
    std::vector<std::uint8_t> png;
    if (!encodePicturePng(pixels, buildRenderPalette(paletteKind), request.aspect, texts, png))
        return failure("cannot encode the PNG");
    std::string message;
    if (!writeOutput(request.output, png, message))
        return failure(message);
    return 0;
}

std::string softwareText()
{
    return std::string(PROGRAM) + " " + QUARVEL_VERSION;
}

// The options that make this scene again, for the PNG's text.
std::string sceneOptions(const RenderRequest& request)
{
    std::string text = "--seed " + std::to_string(static_cast<std::uint32_t>(SceneSettings.seed));
    text += request.interactiveGrain ? std::string(" --interactive-grain")
                                     : " --grain " + realText(SceneSettings.grain);
    text += " --water " + std::to_string(SceneSettings.waterLevel);
    text += " --prepare " + std::to_string(request.prepareCount);
    text += request.mode == RenderMode::quick     ? " --mode quick"
            : request.mode == RenderMode::polygon ? " --mode polygon"
                                                  : " --mode full";
    if (SceneSettings.nightTime)
        text += " --night";
    else
        text += " --light " + std::to_string(SceneSettings.lightX) + "," +
                std::to_string(SceneSettings.lightY) + "," + std::to_string(SceneSettings.lightElevation);
    text += " --eye-x " + std::to_string(SceneSettings.eyeX);
    text += " --eye-y " + std::to_string(SceneSettings.eyeY);
    text += " --eye-level " + std::to_string(SceneSettings.eyeLevel);
    text += " --jitter " + std::to_string(SceneSettings.jitter);
    return text;
}

}  // namespace

std::vector<PngText> sceneTexts(const RenderRequest& request)
{
    return {
        {"Software", softwareText()},
        {"Seed", std::to_string(static_cast<std::uint32_t>(SceneSettings.seed))},
        {"Grain", request.interactiveGrain ? "interactive" : realText(SceneSettings.grain)},
        {"Water level", std::to_string(SceneSettings.waterLevel)},
        {"Scene", sceneOptions(request)},
    };
}

int writePicture(const RenderRequest& request, const std::vector<PngText>& texts)
{
    const bool raw = request.output != "-" && endsWithNoCase(request.output, ".raw");
    if (!raw)
        return pictureToPng(screenMemory, request, texts);
    std::string message;
    if (!writeOutput(request.output, screenMemory, message))
        return failure(message);
    return 0;
}

int writeHeightMap(const RenderRequest& request, const std::vector<PngText>& texts)
{
    const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights(
        reinterpret_cast<const std::uint8_t*>(HeightMap.data()), HEIGHT_MAP_BYTES);
    const std::vector<std::uint16_t> samples = heightSamples(heights, request.heightSide, request.flipY);
    std::vector<std::uint8_t> bytes;
    if (request.heightFormat == HeightFormat::r16)
        bytes = encodeR16(samples);
    else if (!encodeGrayPng(samples, request.heightSide, request.heightFormat == HeightFormat::png16 ? 16 : 8,
                            texts, bytes))
        return failure("cannot encode the height map PNG");
    std::string message;
    if (!writeOutput(request.heightMap, bytes, message))
        return failure(message);
    return 0;
}

int convertRaw(const RenderRequest& request)
{
    FileHandle file;
    const int status = openForReading(request.fromRaw, file);
    if (status != FILE_OK)
        return failure("cannot read '" + request.fromRaw + "': " + std::strerror(status));
    // One byte more than a picture tells a longer file from an exact one.
    std::vector<std::uint8_t> bytes(SCREEN_BYTES + 1);
    std::size_t moved = 0;
    const int readStatus = readBlock(file, bytes, moved);
    closeFile(file);
    if (readStatus != FILE_OK)
        return failure("cannot read '" + request.fromRaw + "': " + std::strerror(readStatus));
    if (moved != SCREEN_BYTES)
        return failure(
            "'" + request.fromRaw + "' is not a picture file: " +
            (moved > SCREEN_BYTES ? std::string("more than") : std::to_string(moved) + " bytes, not") +
            " 64000 bytes");
    const std::vector<PngText> texts{{"Software", softwareText()}};
    return pictureToPng(std::span<const std::uint8_t, SCREEN_BYTES>(bytes.data(), SCREEN_BYTES), request,
                        texts);
}
