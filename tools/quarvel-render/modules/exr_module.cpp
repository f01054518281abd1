// exr_module.cpp -- the EXR height-map module: OpenEXR, loaded only for
// EXR height maps.
#include <vector>

#include "encoder_module.h"
#include "picture/exr_export.h"

namespace {

int encode(const QuarvelHeightMap* map, QuarvelSink* out)
{
    // A side of zero or less becomes 0, so the span below is empty instead of a negative number
    // wrapped to a huge size_t.
    const std::size_t side = map->side > 0 ? static_cast<std::size_t>(map->side) : 0;
    std::vector<PngText> texts;
    for (std::size_t i = 0; i < map->textCount; ++i)
        texts.push_back({map->texts[i].keyword, map->texts[i].text});
    // The untyped samples are taken as side x side floats here, so the caller must supply that
    // type for EXR.
    return encodeHeightExr({static_cast<const float*>(map->samples), side * side}, map->side, texts,
                           byteSink(out), map->threads)
               ? 1
               : 0;
}

constexpr QuarvelHeightModule TABLE{QUARVEL_MODULE_ABI, encode};

}  // namespace

QUARVEL_MODULE_ENTRY const QuarvelHeightModule* quarvelHeightModule()
{
    return &TABLE;
}
