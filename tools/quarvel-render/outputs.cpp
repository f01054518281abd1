// outputs.cpp -- quarvel-render's files: the picture (indexed PNG or the
// 64,000-byte picture file), the height map, and --from-raw's conversion.
// Every file is written whole under a temporary name and renamed into place.
#include "outputs.h"

#include <cstring>
#include <span>

#include "metadata.h"
#include "options.h"
#include "picture/exr_export.h"
#include "picture/height_export.h"
#include "picture/tiff_export.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "replay.h"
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

// The chunks both files carry, with `scene` as the options that make the file.
std::vector<PngText> textsWithScene(const RenderRequest& request, std::string scene)
{
    return {
        {"Software", softwareText()},
        {"Seed", std::to_string(static_cast<std::uint32_t>(SceneSettings.seed))},
        {"Grain", request.interactiveGrain ? "interactive" : realText(SceneSettings.grain)},
        {"Water level", std::to_string(SceneSettings.waterLevel)},
        {"Scene", std::move(scene)},
    };
}

std::span<const std::uint8_t, HEIGHT_MAP_BYTES> mapHeights()
{
    return std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(
        reinterpret_cast<const std::uint8_t*>(HeightMap.data()), HEIGHT_MAP_BYTES);
}

// The height map's file in its format and size, with its texts; 0, or the
// failure's status.
int encodeHeightMap(const RenderRequest& request, std::vector<std::uint8_t>& bytes)
{
    const std::vector<PngText> texts = heightMapTexts(request);
    const auto heights = mapHeights();
    const std::vector<double> field = heightField(heights, request.heightSide, request.flipY);
    const HeightRange range = heightRange(heights);
    const HeightFormat format = heightFormatOf(request);
    if (format == HeightFormat::exr) {
        if (!encodeHeightExr(heightFloats(field, range, request.normalize), request.heightSide, texts, bytes))
            return failure("cannot encode the height map EXR");
        return 0;
    }
    const std::vector<std::uint16_t> words = heightWords(field, range, request.normalize);
    if (format == HeightFormat::r16) {
        bytes = encodeR16(words);
    } else if (format == HeightFormat::tiff) {
        if (!encodeHeightTiff(words, request.heightSide, heightMapOptions(request), softwareText(), bytes))
            return failure("cannot encode the height map TIFF");
    } else {
        const int bitDepth = format == HeightFormat::png16 ? 16 : 8;
        // Whole heights x 257 carry 8 bits in 16; say so.
        const int significantBits =
            bitDepth == 16 && heightSideIsExact(request.heightSide) && !request.normalize ? 8 : 0;
        if (!encodeGrayPng(words, request.heightSide, bitDepth, texts, bytes, significantBits))
            return failure("cannot encode the height map PNG");
    }
    return 0;
}

}  // namespace

std::vector<PngText> sceneTexts(const RenderRequest& request)
{
    return textsWithScene(request, pictureOptions(request));
}

std::vector<PngText> heightMapTexts(const RenderRequest& request)
{
    return textsWithScene(request, heightMapOptions(request));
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

int writeHeightMap(const RenderRequest& request)
{
    std::vector<std::uint8_t> bytes;
    if (const int status = encodeHeightMap(request, bytes); status != 0)
        return status;
    std::string message;
    if (!writeOutput(request.heightMap, bytes, message))
        return failure(message);
    return 0;
}

int writeMetadata(const RenderRequest& request)
{
    const std::string path = metadataPathOf(request);
    const std::string text = metadataText(request, heightRange(mapHeights()));
    std::string message;
    if (!writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     message))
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
