// metadata.cpp -- the height map's sidecar through nlohmann-json, whose
// ordered object keeps the keys in the order written, so the same run gives
// the same bytes.
#include "metadata.h"

#include <nlohmann/json.hpp>

#include "options.h"
#include "replay.h"
#include "scene/scene.h"

namespace {

// How a stored value of each format reads back as a height, 0..255.
struct ValueScale {
    const char* sampleType;
    const char* byteOrder;
    double largest;         // the format's largest value
    double heightPerValue;  // without --normalize
};

ValueScale valueScale(HeightFormat format)
{
    switch (format) {
        case HeightFormat::png16:
            return {"uint16", "big-endian", 65535.0, 1.0 / 257.0};
        case HeightFormat::png8:
            return {"uint8", "none", 255.0, 1.0};
        case HeightFormat::r16:
            return {"uint16", "little-endian", 65535.0, 1.0 / 257.0};
        case HeightFormat::exr:
            return {"float32", "little-endian", 1.0, 255.0};
        case HeightFormat::tiff:
            return {"uint16", "little-endian", 65535.0, 1.0 / 257.0};
    }
    return {"uint16", "big-endian", 65535.0, 1.0 / 257.0};
}

const char* resamplingName(int side)
{
    if (side == HEIGHT_SIDE_PLAIN)
        return "none";
    if (side == HEIGHT_SIDE_EXTENDED)
        return "repeat-last-row-and-column";
    return "catmull-rom";
}

}  // namespace

std::string metadataText(Scene& scene, const RenderRequest& request, HeightRange range,
                         const DetailFacts* detail)
{
    const HeightFormat format = heightFormatOf(request);
    const ValueScale scale = valueScale(format);
    const double lowest = detail != nullptr ? detail->lowest : range.lowest;
    const double highest = detail != nullptr ? detail->highest : range.highest;
    // height = heightOffset + value x heightPerValue
    const double heightPerValue =
        request.normalize ? (highest - lowest) / scale.largest : scale.heightPerValue;
    const double heightOffset = request.normalize ? lowest : 0.0;

    nlohmann::ordered_json sidecar;
    sidecar["software"] = std::string(PROGRAM) + " " + QUARVEL_VERSION;
    sidecar["command"] = commandLine(scene, request);
    sidecar["seed"] = static_cast<std::uint32_t>(scene.settings.seed);
    if (request.interactiveGrain)
        sidecar["grain"] = nullptr;
    else
        sidecar["grain"] = scene.settings.grain;
    sidecar["interactiveGrain"] = request.interactiveGrain;
    // Presses at several levels list them in turn.
    if (request.waterLevels.empty())
        sidecar["waterLevel"] = scene.settings.waterLevel;
    else
        sidecar["waterLevel"] = request.waterLevels;
    sidecar["prepareCount"] = request.prepareCount;
    sidecar["file"] = request.heightMap;
    sidecar["format"] = heightFormatName(format);
    const ImagePart part = request.tileGiven ? tilePart(request.heightSide, request.tileColumns,
                                                        request.tileRows, request.tileX, request.tileY)
                                             : ImagePart{0, 0, request.heightSide, request.heightSide};
    sidecar["width"] = part.width;
    sidecar["height"] = part.height;
    sidecar["flipY"] = request.flipY;
    sidecar["byteOrder"] = scale.byteOrder;
    sidecar["sampleType"] = scale.sampleType;
    sidecar["normalize"] = request.normalize;
    if (detail == nullptr) {
        sidecar["resampling"] = resamplingName(request.heightSide);
        sidecar["lowestHeight"] = range.lowest;
        sidecar["highestHeight"] = range.highest;
    } else {
        const int levelSide = detailSide(detail->level);
        sidecar["resampling"] = levelSide == request.heightSide ? "none" : "catmull-rom";
        // The midpoint rule below the grid: its level and the draws it takes.
        sidecar["detail"] = {{"level", detail->level},
                             {"levelSide", levelSide},
                             {"mapPointsExact", levelSide == request.heightSide && !request.normalize},
                             {"draws", "splitmix64 of seed, level and place"}};
        sidecar["lowestHeight"] = detail->lowest;
        sidecar["highestHeight"] = detail->highest;
    }
    if (request.tileGiven)
        // Where the tile lies in the whole map of mapSide samples a side.
        sidecar["tile"] = {{"columns", request.tileColumns},
                           {"rows", request.tileRows},
                           {"x", request.tileX},
                           {"y", request.tileY},
                           {"left", part.left},
                           {"top", part.top},
                           {"mapSide", request.heightSide}};
    sidecar["heightPerValue"] = heightPerValue;
    sidecar["heightOffset"] = heightOffset;
    sidecar["unitMetres"] = request.unitMetres;
    sidecar["metresPerValue"] = heightPerValue * request.unitMetres;
    sidecar["metresOffset"] = heightOffset * request.unitMetres;
    // Names that are not UTF-8 are replaced, not thrown over.
    return sidecar.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
