// tiff_export.cpp -- the 16-bit height map through libtiff, written into a
// sink as libtiff makes it.
#include "picture/tiff_export.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>

namespace {

// zlib's usual level, fixed so the bytes never follow a library default.
constexpr int DEFLATE_LEVEL = 6;

// libtiff's file: the sink, where libtiff stands in it and how far it reaches.
struct TiffOutput {
    ByteSink sink;
    std::uint64_t position = 0;
    std::uint64_t end = 0;
    bool refused = false;  // a write failed, perhaps one TIFFClose made
};

tmsize_t readNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

tmsize_t writeBytes(thandle_t handle, void* data, tmsize_t size)
{
    auto& out = *static_cast<TiffOutput*>(handle);
    if (size < 0 || !out.sink.write(out.sink.context, out.position, static_cast<const std::uint8_t*>(data),
                                    static_cast<std::size_t>(size))) {
        out.refused = true;
        return -1;
    }
    out.position += static_cast<std::uint64_t>(size);
    out.end = std::max(out.end, out.position);
    return size;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto& out = *static_cast<TiffOutput*>(handle);
    const std::uint64_t from = whence == SEEK_CUR ? out.position : whence == SEEK_END ? out.end : 0;
    out.position = from + offset;
    return out.position;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return static_cast<TiffOutput*>(handle)->end;
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

bool encodeHeightTiff(std::span<const std::uint16_t> samples, int side, const std::string& description,
                      const std::string& software, std::vector<std::uint8_t>& tiff)
{
    tiff.clear();
    return encodeHeightTiff(samples, side, description, software, memorySink(tiff));
}

bool encodeHeightTiff(std::span<const std::uint16_t> samples, int side, const std::string& description,
                      const std::string& software, const ByteSink& sink)
{
    const std::size_t n = static_cast<std::size_t>(side);
    if (side <= 0 || samples.size() != n * n)
        return false;
    TiffOutput out{sink};
    // "m": no memory mapping of a file that is only written.
    TIFF* file = TIFFClientOpen("height map", "wm", &out, readNothing, writeBytes, seekTo, closeNothing,
                                sizeOf, mapNothing, unmapNothing);
    if (file == nullptr)
        return false;
    const auto width = static_cast<std::uint32_t>(side);
    bool ok = TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width) == 1 &&
              TIFFSetField(file, TIFFTAG_IMAGELENGTH, width) == 1 &&
              TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 16) == 1 &&
              TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
              TIFFSetField(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == 1 &&
              TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
              TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
              TIFFSetField(file, TIFFTAG_ZIPQUALITY, DEFLATE_LEVEL) == 1 &&
              TIFFSetField(file, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1 &&
              TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0)) == 1 &&
              TIFFSetField(file, TIFFTAG_IMAGEDESCRIPTION, description.c_str()) == 1 &&
              TIFFSetField(file, TIFFTAG_SOFTWARE, software.c_str()) == 1;
    // libtiff may change the buffer it is given (the predictor works in place).
    std::vector<std::uint16_t> row(n);
    for (std::size_t y = 0; ok && y < n; ++y) {
        std::copy_n(samples.data() + y * n, n, row.data());
        ok = TIFFWriteScanline(file, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(file);  // writes the last strip and the directory
    return ok && !out.refused;
}
