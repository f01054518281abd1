// tiff_export.h -- the height map as a 16-bit grayscale TIFF, the image form
// GIS tools and terrain editors read first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/byte_sink.h"

// A `side` x `side` TIFF of 16-bit unsigned gray samples, row 0 at the top,
// little-endian ("II"), Deflate-compressed with horizontal differencing;
// `description` goes into the ImageDescription tag and `software` into
// Software. No date tag, so the same samples give the same bytes. False when
// the encoder fails.
bool encodeHeightTiff(std::span<const std::uint16_t> samples, int side, const std::string& description,
                      const std::string& software, std::vector<std::uint8_t>& tiff);
// The same TIFF into a sink, as it is made; false also when the sink refuses bytes.
bool encodeHeightTiff(std::span<const std::uint16_t> samples, int side, const std::string& description,
                      const std::string& software, const ByteSink& sink);
