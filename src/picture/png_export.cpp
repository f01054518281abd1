// png_export.cpp -- PNG and raw encoders over libpng, and whole-file writers.
//
// libpng reports errors by longjmp back to the setjmp in writePng. That
// function therefore holds nothing but trivially destructible locals, and
// every C++ object it uses (rows, palette, texts, the output) is built
// by its caller before it runs and outlives it.
#include "picture/png_export.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "picture/height_export.h"

namespace {

// Everything libpng needs for one image, prepared outside the setjmp frame.
struct PngImage {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_GRAY;
    std::span<const png_color> palette;  // colour type PALETTE only
    png_color_8 significantBits{};       // written when `writeSignificantBits`
    bool writeSignificantBits = false;
    png_uint_32 pixelsPerUnitX = 0;  // a pHYs chunk when both are set
    png_uint_32 pixelsPerUnitY = 0;
    bool swapBytes = false;  // 16-bit rows given least significant byte first
    PngDeflate deflate = PngDeflate::usual;
    std::span<png_text> texts;
    std::span<png_bytep> rows;
};

// Where libpng's bytes go, one after the other.
struct PngOutput {
    ByteSink sink;
    std::uint64_t written = 0;
};

// zlib's usual level, fixed here so the bytes never follow a library
// default: level 9 takes three times as long on a noisy 16-bit height map
// for 2 % less.
constexpr int COMPRESSION_LEVEL = 6;

void putBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (!out->sink.write(out->sink.context, out->written, data, length))
        png_error(png, "cannot write");
    out->written += length;
}

void flushNothing(png_structp) {}

bool writePng(const PngImage& image, PngOutput& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, putBytes, flushNothing);
    png_set_compression_level(png, COMPRESSION_LEVEL);
    if (image.deflate == PngDeflate::runs)
        png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    if (image.writeSignificantBits)
        png_set_sBIT(png, info, &image.significantBits);
    if (image.pixelsPerUnitX != 0 && image.pixelsPerUnitY != 0)
        png_set_pHYs(png, info, image.pixelsPerUnitX, image.pixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
    if (!image.texts.empty())
        png_set_text(png, info, image.texts.data(), static_cast<int>(image.texts.size()));
    png_write_info(png, info);
    if (image.swapBytes)
        png_set_swap(png);
    png_write_image(png, image.rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The tEXt chunks in libpng's form; they point into `texts`, which must
// outlive the result.
std::vector<png_text> textChunks(std::span<const PngText> texts)
{
    std::vector<png_text> chunks;
    for (const PngText& text : texts) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(text.keyword.c_str());  // libpng only reads them
        chunk.text = const_cast<char*>(text.text.c_str());
        chunk.text_length = text.text.size();
        chunks.push_back(chunk);
    }
    return chunks;
}

std::vector<png_bytep> rowPointers(std::vector<std::uint8_t>& raster, std::size_t rowBytes)
{
    std::vector<png_bytep> rows;
    for (std::size_t offset = 0; offset < raster.size(); offset += rowBytes)
        rows.push_back(raster.data() + offset);
    return rows;
}

}  // namespace

bool encodePicturePng(std::span<const std::uint8_t, SCREEN_BYTES> pixels,
                      std::span<const std::uint8_t, PALETTE_BYTES> palette, bool aspect,
                      std::span<const PngText> texts, std::vector<std::uint8_t>& png)
{
    const int scaleX = aspect ? ASPECT_SCALE_X : 1;
    const int scaleY = aspect ? ASPECT_SCALE_Y : 1;
    const std::size_t width = SCREEN_WIDTH * scaleX;
    std::vector<std::uint8_t> raster(width * SCREEN_HEIGHT * scaleY);
    std::uint8_t* out = raster.data();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        std::uint8_t* const rowStart = out;
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            out = std::fill_n(out, scaleX, pixels[y * SCREEN_WIDTH + x]);
        for (int copy = 1; copy < scaleY; ++copy)
            out = std::copy(rowStart, rowStart + width, out);
    }

    std::array<png_color, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {widenComponent(palette[3 * i]), widenComponent(palette[3 * i + 1]),
                      widenComponent(palette[3 * i + 2])};
    std::vector<png_text> chunks = textChunks(texts);
    std::vector<png_bytep> rows = rowPointers(raster, width);

    PngImage image;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(SCREEN_HEIGHT * scaleY);
    image.colourType = PNG_COLOR_TYPE_PALETTE;
    image.palette = colours;
    image.significantBits.red = 6;  // the display's DAC takes 6 bits a component
    image.significantBits.green = 6;
    image.significantBits.blue = 6;
    image.writeSignificantBits = true;
    if (!aspect) {
        // The display shows each pixel 5 wide and 6 high; a pHYs chunk with
        // no unit gives that shape as 6 pixels a unit across, 5 down.
        image.pixelsPerUnitX = ASPECT_SCALE_Y;
        image.pixelsPerUnitY = ASPECT_SCALE_X;
    }
    image.texts = chunks;
    image.rows = rows;
    png.clear();
    PngOutput output{memorySink(png)};
    return writePng(image, output);
}

std::vector<std::uint16_t> heightSamples(std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights, int side,
                                         bool flipY)
{
    return heightWords(heightField(heights, side, flipY), heightRange(heights), false);
}

bool encodeGrayPng(std::span<const std::uint16_t> samples, int side, int bitDepth,
                   std::span<const PngText> texts, std::vector<std::uint8_t>& png, int significantBits)
{
    png.clear();
    return encodeGrayPng(samples, side, bitDepth, texts, memorySink(png), significantBits);
}

bool encodeGrayPng(std::span<const std::uint16_t> samples, int side, int bitDepth,
                   std::span<const PngText> texts, const ByteSink& sink, int significantBits,
                   PngDeflate deflate)
{
    const std::size_t n = static_cast<std::size_t>(side);
    if (side <= 0 || samples.size() != n * n || (bitDepth != 8 && bitDepth != 16) || significantBits < 0 ||
        significantBits > bitDepth)
        return false;
    const std::size_t bytesPerSample = bitDepth / 8;
    // 16-bit rows go to libpng as they are, which copies each row before it
    // puts the bytes in PNG's order (big-endian) and never writes to them; a
    // little-endian host's words have theirs swapped on the way. 8-bit rows
    // are each sample's upper byte.
    const bool direct = bitDepth == 16;
    std::vector<std::uint8_t> raster;
    std::vector<png_bytep> rows;
    if (direct) {
        auto* const base = reinterpret_cast<png_bytep>(const_cast<std::uint16_t*>(samples.data()));
        for (std::size_t y = 0; y < n; ++y)
            rows.push_back(base + y * n * bytesPerSample);
    } else {
        raster.resize(samples.size() * bytesPerSample);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (bitDepth == 16) {
                raster[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);  // PNG is big-endian
                raster[2 * i + 1] = static_cast<std::uint8_t>(samples[i] & 0xFF);
            } else {
                raster[i] = static_cast<std::uint8_t>(samples[i] >> 8);
            }
        }
        rows = rowPointers(raster, n * bytesPerSample);
    }
    std::vector<png_text> chunks = textChunks(texts);

    PngImage image;
    image.width = static_cast<png_uint_32>(n);
    image.height = static_cast<png_uint_32>(n);
    image.bitDepth = bitDepth;
    image.colourType = PNG_COLOR_TYPE_GRAY;
    image.swapBytes = direct && std::endian::native == std::endian::little;
    image.significantBits.gray = static_cast<png_byte>(significantBits);
    image.writeSignificantBits = significantBits != 0;
    image.deflate = deflate;
    image.texts = chunks;
    image.rows = rows;
    PngOutput out{sink};
    return writePng(image, out);
}

std::vector<std::uint8_t> encodeR16(std::span<const std::uint16_t> samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(samples[i] >> 8);
    }
    return bytes;
}

bool writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    FileHandle file;
    int status = createTemporary(path, file);
    if (status != FILE_OK) {
        error = std::strerror(status);
        return false;
    }
    std::size_t moved = 0;
    status = writeBlock(file, bytes, moved);
    if (status != FILE_OK || moved != bytes.size()) {
        error = std::strerror(status != FILE_OK ? status : EIO);
        discardFile(file);
        return false;
    }
    status = commitFile(file);
    if (status != FILE_OK) {
        error = std::strerror(status);
        return false;
    }
    return true;
}
