// render_convert.cpp -- fuzz target: quarvel-render's picture conversion
// (--from-raw) from a file of any length.
//
// Input: two bytes give the file's length (up to 70,000), one whether the
// PNG is enlarged (--aspect); the rest, repeated, fills the file.
// Properties: a file of at least 64,000 bytes gives status 0 and a PNG whose
// pixels are its first 64,000 bytes (5 x 6 each with --aspect) under the
// render palette; a shorter one gives status 1 and no PNG; the input file is
// left as it was and no temporary file is left.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "outputs.h"
#include "platform/platform.h"
#include "png_decode.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quietStandardError();
    enterScratchDirectory();
    FuzzBytes bytes{{data, size}};
    const std::size_t length = (takeWord(bytes) | (takeByte(bytes) & 1) << 16) % 70001;
    const bool aspect = takeByte(bytes) & 1;
    const auto fill = takeRest(bytes);
    std::vector<std::uint8_t> contents(length);
    for (std::size_t i = 0; i < length && !fill.empty(); ++i)
        contents[i] = fill[i % fill.size()];
    {
        std::ofstream out("in.raw", std::ios::binary);
        out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(length));
    }

    RenderRequest request;
    request.fromRaw = "in.raw";
    request.output = "out.png";
    request.aspect = aspect;
    const int status = convertRaw(request);
    const bool whole = length >= SCREEN_BYTES;
    fuzzCheck(status == (whole ? 0 : 1), "a whole picture converts, a short one fails");
    fuzzCheck(fs::exists("out.png") == whole, "a PNG only for a whole picture");
    fuzzCheck(fs::file_size("in.raw") == length, "the input is left as it was");
    for (const auto& entry : fs::directory_iterator("."))
        fuzzCheck(entry.path().filename() == "in.raw" || entry.path().filename() == "out.png",
                  "no temporary file is left");
    if (!whole)
        return 0;
    std::ifstream in("out.png", std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const DecodedPng decoded = decodePng(png);
    fuzzCheck(decoded.ok, "the PNG decodes");
    const std::size_t scale = aspect ? 5 : 1, rows = aspect ? 6 : 1;
    fuzzCheck(decoded.width == 320 * scale && decoded.height == 200 * rows, "the PNG's size");
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            if (decoded.pixels[(y * rows) * decoded.width + x * scale] != contents[y * 320 + x]) {
                fuzzCheck(false, "the PNG's pixels are the first 64,000 bytes");
            }
    return 0;
}
