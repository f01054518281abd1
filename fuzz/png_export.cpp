// png_export.cpp -- fuzz target: the PNG, raw height and file writers of the
// render tool.
//
// Input: a flags byte (aspect, side 512 or 513, flip, bit depth, how many
// text chunks), the text chunks (keyword and text, any bytes), then bytes
// tiled into the screen, the palette and the height map. Properties: an
// encoder that succeeds gives a PNG that libpng reads back to exactly the
// pixels, widened palette and samples it was given, with the text of every
// plain keyword; it fails only for a keyword PNG does not allow; the raw
// samples are two bytes each; a written file holds exactly its bytes and
// nothing else is left in the directory.
#include "picture/png_export.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "png_decode.h"

namespace fs = std::filesystem;

namespace {

// A keyword libpng takes as it is: 1..79 letters and digits.
bool plainKeyword(const std::string& keyword)
{
    return !keyword.empty() && keyword.size() <= 79 &&
           std::all_of(keyword.begin(), keyword.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

std::string takeText(FuzzBytes& bytes, std::size_t longest)
{
    const std::size_t length = takeByte(bytes) % (longest + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(takeByte(bytes));
    return text;
}

void checkTexts(const DecodedPng& png, const std::vector<PngText>& texts)
{
    for (const PngText& text : texts) {
        if (!plainKeyword(text.keyword) || text.text.find('\0') != std::string::npos)
            continue;
        // A later chunk of the same keyword wins in the decoder's map.
        const bool repeated = std::count_if(texts.begin(), texts.end(), [&](const PngText& other) {
                                  return other.keyword == text.keyword;
                              }) > 1;
        const auto found = png.texts.find(text.keyword);
        fuzzCheck(found != png.texts.end() && (repeated || found->second == text.text),
                  "a plain keyword's text comes back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    enterScratchDirectory();
    FuzzBytes bytes{{data, size}};
    const std::uint8_t flags = takeByte(bytes);
    const bool aspect = (flags & 1) != 0;
    const int side = (flags & 2) != 0 ? HEIGHT_SIDE_EXTENDED : HEIGHT_SIDE_PLAIN;
    const bool flipY = (flags & 4) != 0;
    const int bitDepth = (flags & 8) != 0 ? 16 : 8;
    std::vector<PngText> texts(flags >> 4 & 3);
    for (PngText& text : texts) {
        text.keyword = takeText(bytes, 90);
        text.text = takeText(bytes, 200);
    }
    const auto fill = takeRest(bytes);
    auto tiled = [&fill](std::size_t i, std::size_t salt) {
        return fill.empty() ? static_cast<std::uint8_t>(i * 31 + salt) : fill[(i + salt) % fill.size()];
    };
    std::array<std::uint8_t, SCREEN_BYTES> pixels;
    std::array<std::uint8_t, PALETTE_BYTES> palette;
    std::vector<std::uint8_t> heights(HEIGHT_MAP_BYTES);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = tiled(i, 0);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = tiled(i, 7);
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = tiled(i, 13);
    const bool allPlain = std::all_of(texts.begin(), texts.end(),
                                      [](const PngText& text) { return plainKeyword(text.keyword); });

    std::vector<std::uint8_t> picture;
    const bool pictureMade = encodePicturePng(pixels, palette, aspect, texts, picture);
    fuzzCheck(pictureMade || !allPlain, "a picture with plain keywords is always encoded");
    if (pictureMade) {
        const DecodedPng png = decodePng(picture);
        const std::uint32_t scaleX = aspect ? ASPECT_SCALE_X : 1;
        const std::uint32_t scaleY = aspect ? ASPECT_SCALE_Y : 1;
        fuzzCheck(png.ok && png.width == SCREEN_WIDTH * scaleX && png.height == SCREEN_HEIGHT * scaleY &&
                      png.bitDepth == 8 && png.palette.size() == 256,
                  "the picture reads back as 8-bit indexed of the right size");
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                fuzzCheck(png.palette[i][c] == widenComponent(palette[3 * i + c]), "the palette is widened");
        for (std::uint32_t y = 0; y < png.height; ++y)
            for (std::uint32_t x = 0; x < png.width; ++x)
                fuzzCheck(png.pixels[y * png.width + x] == pixels[(y / scaleY) * SCREEN_WIDTH + x / scaleX],
                          "every pixel comes back");
        checkTexts(png, texts);
    }

    const std::vector<std::uint16_t> samples =
        heightSamples(std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(heights), side, flipY);
    fuzzCheck(samples.size() == static_cast<std::size_t>(side) * side, "one sample per point");
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int row = std::min(flipY ? side - 1 - y : y, HEIGHT_MAP_SIDE - 1);
            const int column = std::min(x, HEIGHT_MAP_SIDE - 1);
            fuzzCheck(samples[static_cast<std::size_t>(y) * side + x] ==
                          heights[static_cast<std::size_t>(row) * HEIGHT_MAP_SIDE + column] * 257,
                      "a sample is its height times 257");
        }
    }
    std::vector<std::uint8_t> gray;
    const bool grayMade = encodeGrayPng(samples, side, bitDepth, texts, gray);
    fuzzCheck(grayMade || !allPlain, "a height map with plain keywords is always encoded");
    if (grayMade) {
        const DecodedPng png = decodePng(gray);
        fuzzCheck(png.ok && png.width == static_cast<std::uint32_t>(side) &&
                      png.height == static_cast<std::uint32_t>(side) && png.bitDepth == bitDepth,
                  "the height map reads back at its size and depth");
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::uint16_t back =
                bitDepth == 16 ? static_cast<std::uint16_t>(png.pixels[2 * i] << 8 | png.pixels[2 * i + 1])
                               : static_cast<std::uint16_t>(png.pixels[i] * 257);
            fuzzCheck(back == samples[i], "every sample comes back");
        }
        checkTexts(png, texts);
    }
    const std::vector<std::uint8_t> raw = encodeR16(samples);
    fuzzCheck(raw.size() == 2 * samples.size() && raw[0] == (samples[0] & 0xFF) && raw[1] == samples[0] >> 8,
              "raw samples are little-endian words");

    std::string error;
    const std::vector<std::uint8_t>& written = pictureMade ? picture : raw;
    fuzzCheck(writeFileReplacing("out.png", written, error), "a file in a writable directory is written");
    std::ifstream in("out.png", std::ios::binary);
    const std::vector<std::uint8_t> back{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    fuzzCheck(back == written, "the file holds exactly its bytes");
    fuzzCheck(std::distance(fs::directory_iterator("."), fs::directory_iterator()) == 1,
              "no temporary file is left");
    return 0;
}
