// png_decode.cpp -- a minimal libpng reader over a byte buffer.
//
// libpng reports errors by longjmp back to the setjmp in readInto, across
// libpng's own frames only; the result and the row table live in the caller.
#include "png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// Decodes a PNG held in memory so that tests can inspect its header, palette, metadata and stored
// samples. decodePng wraps the bytes in a Source, from which libpng pulls data through readBytes
// while readInto fills the result. The chunk list comes from a separate walk over the raw bytes,
// so it is there even when libpng rejects them.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

void readBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in readInto, so the copy below runs only
    // when enough bytes are left.
    if (source->offset + length > source->bytes.size())
        png_error(png, "read past the end");
    std::memcpy(data, source->bytes.data() + source->offset, length);
    source->offset += length;
}

// The chunk types, walking the length-prefixed chunks after the signature.
std::vector<std::string> chunkTypes(std::span<const std::uint8_t> bytes)
{
    std::vector<std::string> types;
    std::size_t at = 8;
    // A chunk needs 8 bytes for length and type to be listed; input shorter than 16 bytes yields
    // none.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        // Length, type and CRC take 4 bytes each besides the data: an IHDR of 13 bytes moves at
        // from 8 to 33.
        at += 12 + std::size_t{length};
    }
    return types;
}

bool readInto(Source& source, DecodedPng& out, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Must come before the reading calls, since their errors land here. Fields filled before the
    // error stay in out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0)
        for (int i = 0; i < count; ++i)
            out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    png_color_8p bits = nullptr;
    if (png_get_sBIT(png, info, &bits) != 0) {
        out.hasSignificantBits = true;
        out.significantBits = out.colourType == PNG_COLOR_TYPE_GRAY
                                  ? std::array<int, 3>{bits->gray, 0, 0}
                                  : std::array<int, 3>{bits->red, bits->green, bits->blue};
    }
    png_uint_32 perUnitX = 0, perUnitY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &perUnitX, &perUnitY, &unit) != 0) {
        out.hasPhysical = true;
        out.pixelsPerUnitX = perUnitX;
        out.pixelsPerUnitY = perUnitY;
        out.physicalUnit = unit;
    }
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Sized once, before the row pointers are taken; a later reallocation would leave them
    // dangling.
    out.pixels.resize(rowBytes * out.height);
    for (std::uint32_t y = 0; y < out.height; ++y)
        rows.push_back(out.pixels.data() + y * rowBytes);
    png_read_image(png, rows.data());
    png_read_end(png, info);
    // Asked for after png_read_end, so text chunks behind the image data count too. For a repeated
    // keyword the last text wins.
    png_textp texts = nullptr;
    const int textCount = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < textCount; ++i)
        out.texts[texts[i].key] = std::string(texts[i].text, texts[i].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

DecodedPng decodePng(std::span<const std::uint8_t> bytes)
{
    DecodedPng out;
    Source source{bytes};
    std::vector<png_bytep> rows;
    out.ok = readInto(source, out, rows);
    out.chunks = chunkTypes(bytes);
    return out;
}

std::uint16_t sample16(const DecodedPng& png, std::uint32_t x, std::uint32_t y)
{
    // Rows are stored without padding: at width 100, sample (3, 2) starts at byte (200 + 3) * 2 =
    // 406. Bytes 0x12, 0x34 read as 0x1234. The point must lie inside the image.
    const std::size_t at = (std::size_t{y} * png.width + x) * 2;
    return static_cast<std::uint16_t>(png.pixels[at] << 8 | png.pixels[at + 1]);
}
