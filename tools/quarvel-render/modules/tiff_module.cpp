// tiff_module.cpp -- the TIFF height-map module: libtiff, loaded only for
// TIFF height maps.
#include <string>
#include <string_view>
#include <vector>

#include "encoder_module.h"
#include "picture/tiff_export.h"

namespace {

// Gives the first text stored under the keyword, or an empty string when there is none, so a map
// without texts still encodes.
std::string textOf(const QuarvelHeightMap& map, std::string_view keyword)
{
    for (std::size_t i = 0; i < map.textCount; ++i)
        if (map.texts[i].keyword == keyword)
            return map.texts[i].text;
    return "";
}

int encode(const QuarvelHeightMap* map, QuarvelSink* out)
{
    // A side of zero or less gives an empty span, not a wrapped size.
    const std::size_t side = map->side > 0 ? static_cast<std::size_t>(map->side) : 0;
    // The samples are read as 16-bit words, unlike the EXR module's floats, so the map must be
    // prepared for this format.
    return encodeHeightTiff({static_cast<const std::uint16_t*>(map->samples), side * side}, map->side,
                            textOf(*map, "Scene"), textOf(*map, "Software"), byteSink(out))
               ? 1
               : 0;
}

constexpr QuarvelHeightModule TABLE{QUARVEL_MODULE_ABI, encode};

}  // namespace

QUARVEL_MODULE_ENTRY const QuarvelHeightModule* quarvelHeightModule()
{
    return &TABLE;
}
