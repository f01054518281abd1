// outputs.cpp -- quarvel-render's files: the picture (indexed PNG or the
// 64,000-byte picture file), the height map and its sidecar, and --from-raw's
// conversion.
// Every file is written whole without a name and named only when all the
// outputs of the run are written; FIFOs, devices and standard output are
// written into. A height map's encoder writes straight into its file, so
// that the encoded file is never held in memory beside the samples.
#include "outputs.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <system_error>
#include <thread>

#include "flight.h"
#include "metadata.h"
#include "module_loader.h"
#include "options.h"
#include "picture/detail_export.h"
#include "picture/height_export.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "replay.h"
#include "scene/scene.h"

namespace {

// An encoder that writes a file into a sink: "" when it has, else why not.
using Encoder = std::function<std::string(const ByteSink&)>;

// One file to write: where, and its bytes or the encoder that makes them.
struct Output {
    std::string path;
    std::vector<std::uint8_t> bytes;
    Encoder encode;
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

// A file being written through a sink: the first failure's status stays.
struct FileSink {
    FileHandle& file;
    std::uint64_t position = 0;  // where the next write goes without a seek
    int status = FILE_OK;
};

bool writeIntoFile(void* context, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size)
{
    auto& sink = *static_cast<FileSink*>(context);
    if (sink.status == FILE_OK && offset != sink.position)
        sink.status = seekFile(sink.file, offset);
    if (sink.status == FILE_OK)
        sink.status = writeAll(sink.file, {bytes, size});
    sink.position = offset + size;
    return sink.status == FILE_OK;
}

// All of them or none: every file is written under a temporary name first;
// then standard output, FIFOs and devices get their bytes; only then do the
// files take their names. On a failure no new file is left. An encoder's
// stream output (which cannot go back) is made in memory before anything is
// written, so that its failure too leaves nothing behind.
int writeOutputs(std::vector<Output>& outputs)
{
    std::vector<FileHandle> files(outputs.size());
    std::vector<bool> stream(outputs.size());
    const auto giveUp = [&](std::size_t failed, int error, const std::string& refused) {
        for (FileHandle& file : files)
            discardFile(file);
        return failure(!refused.empty() ? refused : cannotWrite(outputs[failed].path, error));
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        stream[i] = outputs[i].path == "-" || isStream(outputs[i].path);
        if (!stream[i] || !outputs[i].encode)
            continue;
        if (const std::string refused = outputs[i].encode(memorySink(outputs[i].bytes)); !refused.empty())
            return failure(refused);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (stream[i])
            continue;
        int status = createTemporary(outputs[i].path, files[i]);
        std::string refused;
        if (status == FILE_OK && outputs[i].encode) {
            FileSink sink{files[i]};
            refused = outputs[i].encode({&sink, writeIntoFile});
            status = sink.status;  // a write's failure is what the encoder met
            if (status != FILE_OK)
                refused.clear();
        } else if (status == FILE_OK) {
            status = writeAll(files[i], outputs[i].bytes);
        }
        if (status != FILE_OK || !refused.empty())
            return giveUp(i, status, refused);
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
            return giveUp(i, status, "");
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
            return giveUp(i, status, "");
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

// The chunks both files carry, with `options` as the options that make the file.
std::vector<PngText> textsWithScene(const Scene& scene, const RenderRequest& request, std::string options)
{
    return {
        {"Software", softwareText()},
        {"Seed", std::to_string(static_cast<std::uint32_t>(scene.settings.seed))},
        {"Grain", request.interactiveGrain ? "interactive" : realText(scene.settings.grain)},
        {"Water level", waterText(scene, request)},
        {"Scene", std::move(options)},
    };
}

std::span<const std::uint8_t, HEIGHT_MAP_BYTES> mapHeights(Scene& scene)
{
    return std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(
        reinterpret_cast<const std::uint8_t*>(scene.heightMap.data()), HEIGHT_MAP_BYTES);
}

// The threads of the detail and of EXR's compression: -j's count, else every core.
int workThreads(const RenderRequest& request)
{
    if (request.flight.jobs != 0)
        return request.flight.jobs;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The height map through its format's module (EXR: floats, TIFF: words),
// `side` a side, as the map's encoder; 0, or the failure's status.
template <class Samples>
int encodeInModule(const RenderRequest& request, Samples samples, int side, std::vector<PngText> texts,
                   Output& map)
{
    const HeightFormat format = heightFormatOf(request);
    std::string error;
    const QuarvelHeightModule* module = heightModule(format, error);
    if (module == nullptr)
        return failure("cannot write '" + request.heightMap + "': " + error);
    std::string refused = format == HeightFormat::exr ? "cannot encode the height map EXR"
                                                      : "cannot encode the height map TIFF";
    const int threads = workThreads(request);
    map.encode = [module, samples = std::move(samples), side, texts = std::move(texts), threads,
                  refused = std::move(refused)](const ByteSink& sink) {
        std::vector<QuarvelText> cTexts;
        for (const PngText& text : texts)
            cTexts.push_back({text.keyword.c_str(), text.text.c_str()});
        const QuarvelHeightMap heightMap{samples.data(), side, cTexts.data(), cTexts.size(), threads};
        QuarvelSink out{const_cast<ByteSink*>(&sink),
                        [](void* context, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
                            const auto& to = *static_cast<const ByteSink*>(context);
                            return to.write(to.context, offset, bytes, size) ? 1 : 0;
                        }};
        return module->encode(&heightMap, &out) != 0 ? std::string() : refused;
    };
    return 0;
}

// 16-bit words as the height map's file, r16, TIFF or PNG, `side` a side;
// `wholeHeights`: each is h x 257 (a PNG's sBIT says 8); `deflate` a PNG's
// search for repeats. 0, or the failure's status.
template <class Words>
int encodeWords(Scene& scene, const RenderRequest& request, Words words, int side, bool wholeHeights,
                PngDeflate deflate, Output& map)
{
    const HeightFormat format = heightFormatOf(request);
    if (format == HeightFormat::r16) {
        map.bytes = encodeR16(words);
        return 0;
    }
    if (format == HeightFormat::tiff)
        return encodeInModule(request, std::move(words), side, heightMapTexts(scene, request), map);
    const int bitDepth = format == HeightFormat::png16 ? 16 : 8;
    const int significantBits = bitDepth == 16 && wholeHeights ? 8 : 0;
    map.encode = [words = std::move(words), side, bitDepth, texts = heightMapTexts(scene, request),
                  significantBits, deflate](const ByteSink& sink) {
        return encodeGrayPng(words, side, bitDepth, texts, sink, significantBits, deflate)
                   ? std::string()
                   : std::string("cannot encode the height map PNG");
    };
    return 0;
}

// The height map's file in its format and size, with its texts; 0, or the
// failure's status.
int encodeHeightMap(Scene& scene, const RenderRequest& request, Output& map)
{
    const auto heights = mapHeights(scene);
    std::vector<double> field = heightField(heights, request.heightSide, request.flipY);
    const HeightRange range = heightRange(heights);
    int written = request.heightSide;
    if (request.tileGiven) {
        // The tile's samples of the whole map, row after row.
        const ImagePart part =
            tilePart(request.heightSide, request.tileColumns, request.tileRows, request.tileX, request.tileY);
        std::vector<double> tile;
        for (int y = part.top; y < part.top + part.height; ++y) {
            const auto row = field.begin() + static_cast<std::ptrdiff_t>(y) * request.heightSide + part.left;
            tile.insert(tile.end(), row, row + part.width);
        }
        field = std::move(tile);
        written = part.width;  // tiles are square
    }
    const HeightFormat format = heightFormatOf(request);
    if (format == HeightFormat::exr)
        return encodeInModule(request, heightFloats(field, range, request.normalize), written,
                              heightMapTexts(scene, request), map);
    // Whole heights x 257 carry 8 bits in 16; say so.
    const bool wholeHeights = heightSideIsExact(request.heightSide) && !request.normalize;
    return encodeWords(scene, request, heightWords(field, range, request.normalize), written, wholeHeights,
                       PngDeflate::usual, map);
}

// What the detail below the grid reads of the scene: the seed, the grain and
// "P" as the map was made: every press's level, which a list of them varies.
DetailSettings detailSettings(const Scene& scene, const RenderRequest& request)
{
    double lowering =
        static_cast<double>(scene.settings.waterLevel) * static_cast<double>(request.prepareCount);
    if (!request.waterLevels.empty())
        lowering = std::accumulate(request.waterLevels.begin(), request.waterLevels.end(), 0.0);
    return {static_cast<std::uint32_t>(scene.settings.seed), scene.settings.grain, request.interactiveGrain,
            lowering};
}

// A detailed map's r16 bytes into `sink` in sections of rows, each written
// while the next is worked out, so that the kernel's copy of the file, as
// long as the samples themselves on many threads, mostly overlaps them. Two
// sections' buffers, used in turn, are held, not the whole map; used again,
// their pages are not faulted in and freed for every section. "" when
// written, else why not.
std::string writeDetailedR16(GeneratedHeights generated, const DetailSettings& settings,
                             const DetailImage& image, const ByteSink& sink)
{
    constexpr int SECTION_ROWS = 1024;  // 16 MB at 8193, eight blocks high
    std::array<DetailSamples<std::uint8_t>, 2> buffers;
    std::uint64_t offset = 0;
    bool written = true;
    std::jthread writer;
    for (int top = 0, turn = 0; top < image.part.height; top += SECTION_ROWS, turn ^= 1) {
        DetailImage section = image;
        section.part.top += top;
        section.part.height = std::min(SECTION_ROWS, image.part.height - top);
        // The writer has the other buffer.
        DetailSamples<std::uint8_t>& made = buffers[static_cast<std::size_t>(turn)];
        detailR16(generated, settings, section, made);
        if (writer.joinable())
            writer.join();
        if (!written)
            break;
        const auto write = [&sink, &made, &written, offset] {
            written = sink.write(sink.context, offset, made.data(), made.size());
        };
        offset += made.size();
        try {
            writer = std::jthread(write);
        } catch (const std::system_error&) {
            write();  // no thread to be had: written in turn
        }
    }
    if (writer.joinable())
        writer.join();
    return written ? std::string() : std::string("cannot write the height map");
}

// The detailed map's file, whole or one tile, and what the sidecar says of
// it; 0, or the failure's status.
int encodeDetailedMap(Scene& scene, const RenderRequest& request, GeneratedHeights generated, Output& map,
                      DetailFacts& facts)
{
    const DetailSettings settings = detailSettings(scene, request);
    const int side = request.heightSide;
    const int threads = workThreads(request);
    DetailImage image{side, request.flipY, request.normalize, {}, {0, 0, side, side}, threads};
    if (request.tileGiven)
        image.part = tilePart(side, request.tileColumns, request.tileRows, request.tileX, request.tileY);
    facts.level = detailLevelFor(side);
    // The whole map's range, the same for every tile: a pass of its own.
    if (request.normalize || request.metadata) {
        const DetailRange range = detailRange(generated, settings, facts.level, threads);
        image.range = range;
        facts.lowest = range.lowest;
        facts.highest = range.highest;
    }
    const int written = image.part.width;  // tiles are square
    const HeightFormat format = heightFormatOf(request);
    if (format == HeightFormat::r16) {
        map.encode = [generated, settings, image](const ByteSink& sink) {
            return writeDetailedR16(generated, settings, image, sink);
        };
        return 0;
    }
    if (format == HeightFormat::exr)
        return encodeInModule(request, detailFloats(generated, settings, image), written,
                              heightMapTexts(scene, request), map);
    // Runs only: no file made before relies on a detailed PNG's bytes, and
    // zlib's usual search takes four times as long for the same size.
    return encodeWords(scene, request, detailWords(generated, settings, image), written, false,
                       PngDeflate::runs, map);
}

}  // namespace

std::vector<PngText> sceneTexts(Scene& scene, const RenderRequest& request)
{
    return textsWithScene(scene, request, pictureOptions(scene, request));
}

std::vector<PngText> heightMapTexts(Scene& scene, const RenderRequest& request)
{
    return textsWithScene(scene, request, heightMapOptions(scene, request));
}

int openEncoders(const RenderRequest& request)
{
    std::string error;
    if (request.flight.requested && filmKindOf(request.output) != FilmKind::pngFrames &&
        filmModule(filmKindOf(request.output), error) == nullptr)
        return failure("cannot write '" + request.output + "': " + error);
    if (!request.heightMap.empty() && encodedInModule(heightFormatOf(request)) &&
        heightModule(heightFormatOf(request), error) == nullptr)
        return failure("cannot write '" + request.heightMap + "': " + error);
    return 0;
}

int checkOutputFiles(const RenderRequest& request)
{
    // Compared as files: the picture, the height map and its sidecar.
    const auto same = [](const std::string& first, const std::string& second) {
        return !first.empty() && first != "-" && !second.empty() && sameFile(first, second);
    };
    if (same(request.output, request.heightMap))
        return usage("-o and --heightmap name the same file");
    if (request.metadata) {
        const std::string sidecar = metadataPathOf(request);
        if (same(sidecar, request.output) || same(sidecar, request.heightMap))
            return usage("--metadata needs a file of its own, not '" + sidecar + "'");
    }
    return 0;
}

int writeSceneOutputs(Scene& scene, const RenderRequest& request, std::span<const std::uint8_t> generated)
{
    DetailFacts detail{};
    std::vector<Output> outputs;
    if (!request.output.empty()) {
        Output picture{request.output, {}, {}};
        const bool raw = request.output != "-" && endsWithNoCase(request.output, ".raw");
        if (raw)
            picture.bytes.assign(scene.screen.begin(), scene.screen.end());
        else if (const int status =
                     pictureToPng(scene.screen, request, sceneTexts(scene, request), picture.bytes);
                 status != 0)
            return status;
        outputs.push_back(std::move(picture));
    }
    if (!request.heightMap.empty()) {
        Output map{request.heightMap, {}, {}};
        const int status =
            request.heightDetail
                ? encodeDetailedMap(scene, request, GeneratedHeights(generated.data(), HEIGHT_MAP_BYTES), map,
                                    detail)
                : encodeHeightMap(scene, request, map);
        if (status != 0)
            return status;
        outputs.push_back(std::move(map));
    }
    if (request.metadata) {
        const std::string text = metadataText(scene, request, heightRange(mapHeights(scene)),
                                              request.heightDetail ? &detail : nullptr);
        outputs.push_back({metadataPathOf(request), std::vector<std::uint8_t>(text.begin(), text.end()), {}});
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
        consoleError(std::string(PROGRAM) + ": " + shown +
                     " holds more than 64000 bytes; the rest was ignored");
    const std::vector<PngText> texts{{"Software", softwareText()}};
    std::vector<Output> outputs{{request.output, {}, {}}};
    if (const int encoded =
            pictureToPng(std::span<const std::uint8_t, SCREEN_BYTES>(bytes.data(), SCREEN_BYTES), request,
                         texts, outputs[0].bytes);
        encoded != 0)
        return encoded;
    return writeOutputs(outputs);
}
