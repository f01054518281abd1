// png_decode.h -- read PNG bytes back through libpng, for checking what the exporters wrote.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

struct DecodedPng {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;                               // PNG_COLOR_TYPE_*
    std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE entries
    std::array<int, 3> significantBits{};              // sBIT red, green, blue; gray in [0]
    bool hasSignificantBits = false;
    bool hasPhysical = false;  // pHYs
    std::uint32_t pixelsPerUnitX = 0;
    std::uint32_t pixelsPerUnitY = 0;
    int physicalUnit = -1;                     // PNG_RESOLUTION_*
    std::map<std::string, std::string> texts;  // tEXt keyword -> text
    std::vector<std::string> chunks;           // chunk types in file order
    std::vector<std::uint8_t> pixels;          // the rows as stored: 16-bit samples big-endian
};

// Decode without transformations; ok is false when libpng rejects the bytes.
DecodedPng decodePng(std::span<const std::uint8_t> bytes);

// The 16-bit sample at (x, y) of a 16-bit grayscale image.
std::uint16_t sample16(const DecodedPng& png, std::uint32_t x, std::uint32_t y);
