// outputs.cpp -- quarvel-render's files: the picture (indexed PNG or the
// 64,000-byte picture file), the height map, and --from-raw's conversion.
// Every file is written whole without a name and named only when all the
// outputs of the run are written; FIFOs, devices and standard output are
// written into.
#include "outputs.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <span>

#include "options.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/settings.h"

namespace {

// One file to write: where, and its bytes.
struct Output {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

std::string cannotWrite(const std::string& path, int error)
{
    return path == "-" ? std::string("cannot write to standard output: ") + std::strerror(error)
                       : "cannot write '" + path + "': " + std::strerror(error);
}

// Write the bytes into an open stream.
int writeAll(FileHandle& file, std::span<const std::uint8_t> bytes)
{
    std::size_t moved = 0;
    const int status = writeBlock(file, bytes, moved);
    return status != FILE_OK ? status : moved != bytes.size() ? EIO : FILE_OK;
}

// All of them or none: every file is written under a temporary name first;
// then standard output, FIFOs and devices get their bytes; only then do the
// files take their names. On a failure no new file is left.
int writeOutputs(const std::vector<Output>& outputs)
{
    std::vector<FileHandle> files(outputs.size());
    std::vector<bool> stream(outputs.size());
    const auto giveUp = [&](std::size_t failed, int error) {
        for (FileHandle& file : files)
            discardFile(file);
        return failure(cannotWrite(outputs[failed].path, error));
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        stream[i] = outputs[i].path == "-" || isStream(outputs[i].path);
        if (stream[i])
            continue;
        int status = createTemporary(outputs[i].path, files[i]);
        if (status == FILE_OK)
            status = writeAll(files[i], outputs[i].bytes);
        if (status != FILE_OK)
            return giveUp(i, status);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!stream[i])
            continue;
        FileHandle file;
        int status = FILE_OK;
        if (outputs[i].path == "-")
            file.descriptor = STDOUT_FILENO;
        else
            status = openStream(outputs[i].path, file);
        if (status == FILE_OK)
            status = writeAll(file, outputs[i].bytes);
        if (outputs[i].path != "-")
            closeFile(file);
        if (status != FILE_OK)
            return giveUp(i, status);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (stream[i])
            continue;
        if (const int status = commitFile(files[i]); status != FILE_OK) {
            // The names already given that were new go again; a file that
            // was replaced cannot be had back.
            for (std::size_t j = 0; j < i; ++j)
                if (!stream[j] && !files[j].replacing)
                    unlink(files[j].destination.c_str());
            return giveUp(i, status);
        }
    }
    return 0;
}

int pictureToPng(const std::span<const std::uint8_t, SCREEN_BYTES> pixels, const RenderRequest& request,
                 const std::vector<PngText>& texts, std::vector<std::uint8_t>& png)
{
    if (!encodePicturePng(pixels, buildRenderPalette(paletteKind), request.aspect, texts, png))
        return failure("cannot encode the PNG");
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

int checkOutputFiles(const RenderRequest& request)
{
    if (!request.output.empty() && request.output != "-" && !request.heightMap.empty() &&
        sameFile(request.output, request.heightMap))
        return usage("-o and --heightmap name the same file");
    return 0;
}

int writeSceneOutputs(const RenderRequest& request)
{
    const std::vector<PngText> texts = sceneTexts(request);
    std::vector<Output> outputs;
    if (!request.output.empty()) {
        Output picture{request.output, {}};
        const bool raw = request.output != "-" && endsWithNoCase(request.output, ".raw");
        if (raw)
            picture.bytes.assign(screenMemory.begin(), screenMemory.end());
        else if (const int status = pictureToPng(screenMemory, request, texts, picture.bytes); status != 0)
            return status;
        outputs.push_back(std::move(picture));
    }
    if (!request.heightMap.empty()) {
        const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights(
            reinterpret_cast<const std::uint8_t*>(HeightMap.data()), HEIGHT_MAP_BYTES);
        const std::vector<std::uint16_t> samples = heightSamples(heights, request.heightSide, request.flipY);
        Output map{request.heightMap, {}};
        if (request.heightFormat == HeightFormat::r16)
            map.bytes = encodeR16(samples);
        else if (!encodeGrayPng(samples, request.heightSide,
                                request.heightFormat == HeightFormat::png16 ? 16 : 8, texts, map.bytes))
            return failure("cannot encode the height map PNG");
        outputs.push_back(std::move(map));
    }
    return writeOutputs(outputs);
}

int convertRaw(const RenderRequest& request)
{
    const std::string& input = request.fromRaw;
    const std::string shown = input == "-" ? std::string("standard input") : "'" + input + "'";
    FileHandle file;
    InputKind kind = InputKind::regular;
    int status = openInput(input, file, kind);
    if (status != FILE_OK)
        return failure("cannot read " + shown + ": " + std::strerror(status));
    // The first 64,000 bytes are the picture, as "L" shows it. A pipe is read
    // to its end, so that its writer is not cut off; a device (which may
    // never end) only as far as the picture.
    std::vector<std::uint8_t> bytes(SCREEN_BYTES);
    std::size_t moved = 0;
    status = readBlock(file, bytes, moved);
    std::size_t beyond = 0;
    if (status == FILE_OK && moved == SCREEN_BYTES && kind != InputKind::device) {
        std::vector<std::uint8_t> rest(kind == InputKind::pipe ? 65536 : 1);
        std::size_t more = 0;
        do {
            status = readBlock(file, rest, more);
            beyond += more;
        } while (status == FILE_OK && more == rest.size() && kind == InputKind::pipe);
    }
    closeFile(file);
    if (status != FILE_OK)
        return failure("cannot read " + shown + ": " + std::strerror(status));
    if (moved != SCREEN_BYTES)
        return failure(shown + " is not a picture file: " + std::to_string(moved) + " bytes, not 64000");
    if (beyond > 0)
        std::fprintf(stderr, "%.*s: %s holds more than 64000 bytes; the rest was ignored\n",
                     static_cast<int>(PROGRAM.size()), PROGRAM.data(), shown.c_str());
    const std::vector<PngText> texts{{"Software", softwareText()}};
    std::vector<Output> outputs{{request.output, {}}};
    if (const int encoded = pictureToPng(std::span<const std::uint8_t, SCREEN_BYTES>(bytes.data(), SCREEN_BYTES),
                                         request, texts, outputs[0].bytes);
        encoded != 0)
        return encoded;
    return writeOutputs(outputs);
}
