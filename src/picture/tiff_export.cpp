// tiff_export.cpp -- the 16-bit height map through libtiff, into memory by
// way of libtiff's C++ stream interface.
#include "picture/tiff_export.h"

#include <tiffio.h>

#include <algorithm>
#include <sstream>
#include <tiffio.hxx>

namespace {

// zlib's usual level, fixed so the bytes never follow a library default.
constexpr int DEFLATE_LEVEL = 6;

}  // namespace

bool encodeHeightTiff(std::span<const std::uint16_t> samples, int side, const std::string& description,
                      const std::string& software, std::vector<std::uint8_t>& tiff)
{
    const std::size_t n = static_cast<std::size_t>(side);
    tiff.clear();
    if (side <= 0 || samples.size() != n * n)
        return false;
    std::ostringstream stream;
    TIFF* file = TIFFStreamOpen("height map", &stream);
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
    TIFFClose(file);  // writes the directory
    if (!ok)
        return false;
    const std::string bytes = stream.str();
    tiff.assign(bytes.begin(), bytes.end());
    return true;
}
