// exr_export.h -- the height map as a single-channel float OpenEXR image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/png_export.h"

// The channel that holds the heights: EXR's name for a gray (luminance) image.
inline constexpr const char* EXR_HEIGHT_CHANNEL = "Y";

// A `side` x `side` scan-line EXR of 32-bit floats in channel "Y", row 0 at
// the top, ZIP-compressed, each text as a string attribute; no time stamp, so
// the same samples give the same bytes. False when the encoder fails.
bool encodeHeightExr(std::span<const float> samples, int side, std::span<const PngText> texts,
                     std::vector<std::uint8_t>& exr);
// The same EXR into a sink, as it is made, its lines compressed on `threads`
// threads (the same bytes for any count); false also when the sink refuses
// bytes.
bool encodeHeightExr(std::span<const float> samples, int side, std::span<const PngText> texts,
                     const ByteSink& sink, int threads = 1);
