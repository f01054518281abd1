// quarvel-render in pipelines, end to end: the height map's format by its
// name, engine sizes, --normalize, the EXR, the JSON sidecar and the commands
// it and the PNG "Scene" chunks record, the chunks that describe a PNG, and
// the messages a user meets.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "headless_run.h"
#include "png_decode.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program with file names relative to `directory`, so a test finds its outputs as
// `directory / name`. The arguments travel as separate words, which lets a name with a space
// through without quoting. Only the terminal test at the end passes a path for standard output.
HeadlessRun runRender(const fs::path& directory, const std::vector<std::string>& arguments,
                      const std::string& stdoutPath = "")
{
    return runProgram(directory, QUARVEL_RENDER, arguments, stdoutPath);
}

// The first list is taken by value, so appending to it leaves FIXED_SCENE and the shared `map`
// lists as they were for the next run. Calls can be nested to build up options in order.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The words of an option text that holds no quoted ones.
std::vector<std::string> wordsOf(const std::string& text)
{
    // Extraction with >> splits at any run of white space and knows nothing of quotes: 'my
    // terrain.raw' would come out as two words. That is why the sidecar's command, which names
    // such a file, is run by a shell instead of going through here.
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// For failure messages only: words are joined without quoting. The space after the last word also
// keeps the program's error text apart when a test streams it straight after.
std::string shown(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const auto& word : arguments)
        text += word + " ";
    return text;
}

// The height channel's name, EXR's for a gray image.
constexpr const char* EXR_CHANNEL = "Y";

// Seed and grain are fixed so that separate runs make the same terrain. The tests that compare one
// run's file with another's depend on this; without a seed each run would draw its own.
const std::vector<std::string> FIXED_SCENE{"--seed", "4242", "--grain", "2.0", "--mode", "polygon"};

// What kind of height map a file holds, by its bytes.
std::string kindOf(const std::vector<std::uint8_t>& bytes)
{
    // The formats with a signature are tried first and raw words last, since raw files have
    // nothing to recognise but their length.
    static const std::uint8_t EXR_MAGIC[] = {0x76, 0x2f, 0x31, 0x01};
    // 'II' followed by 42 as a little-endian word opens a little-endian TIFF. A big-endian one
    // begins with 'MM' and would not be called "tiff" here.
    static const std::uint8_t TIFF_MAGIC[] = {'I', 'I', 42, 0};
    if (bytes.size() >= 4 && std::equal(EXR_MAGIC, EXR_MAGIC + 4, bytes.begin()))
        return "exr";
    if (bytes.size() >= 4 && std::equal(TIFF_MAGIC, TIFF_MAGIC + 4, bytes.begin()))
        return "tiff";
    // Any PNG that decodes with a depth other than 16 is reported as "png8".
    const auto png = decodePng(bytes);
    if (png.ok)
        return png.bitDepth == 16 ? "png16" : "png8";
    // Raw words are known by size alone: 512 x 512 samples of two bytes, 524288 bytes. A raw map
    // of another side is "unknown", so this helper suits only runs without --heightmap-size.
    return bytes.size() == 512u * 512u * 2u ? "r16" : "unknown";
}

// Puts the low byte first whatever the host's byte order: bytes 0x34 0x12 give 0x1234. The shift
// happens in int, so the high byte is not lost before the cast. An odd last byte is dropped by the
// division.
std::vector<std::uint16_t> littleEndianWords(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

// Reads the height channel as a square of floats, row by row, and hands back its side. The side
// comes from the width of the data window alone, so the image must be as high as it is wide.
std::vector<float> readExr(const fs::path& file, int& side)
{
    Imf::InputFile input(file.c_str());
    const auto window = input.header().dataWindow();
    // Both ends of an EXR data window belong to it, hence the + 1: columns 0 to 511 make a side of
    // 512.
    side = window.max.x - window.min.x + 1;
    std::vector<float> samples(static_cast<std::size_t>(side) * side);
    Imf::FrameBuffer frame;
    // A slice's base address stands for pixel (0, 0) and its strides are in bytes: 4 from sample
    // to sample and, for a side of 512, 2048 from row to row. Passing the vector's start therefore
    // takes a window that begins at the origin.
    frame.insert(EXR_CHANNEL, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float),
                                         sizeof(float) * side));
    input.setFrameBuffer(frame);
    // The last row is included in the range, so window.max.y is passed without adding one.
    input.readPixels(window.min.y, window.max.y);
    return samples;
}

}  // namespace

// ------------------------------------------------------ height map files

TEST(RenderPipelines, HeightMapFormatFollowsTheName)
{
    struct Case {
        const char* file;
        const char* format;  // --heightmap-format, or "" for none
        const char* kind;    // what is written, or "" for a usage error
    };
    // The rules behind the table: a known ending, in either case, picks the format; an unknown or
    // absent ending takes whatever the option says and png16 without it; an option that
    // contradicts a known ending is a usage error. The ending .png goes with both depths, so png8
    // and png16 are accepted there.
    const Case cases[] = {
        {"h.png", "", "png16"},     {"h.PNG", "", "png16"},    {"h.png", "png16", "png16"},
        {"h.png", "png8", "png8"},  {"h.r16", "", "r16"},      {"h.raw", "", "r16"},
        {"h.RAW", "", "r16"},       {"h.r16", "r16", "r16"},   {"h.exr", "", "exr"},
        {"h.EXR", "exr", "exr"},    {"h.bin", "", "png16"},    {"h.bin", "r16", "r16"},
        {"h.bin", "exr", "exr"},    {"h.dat", "png8", "png8"}, {"h", "r16", "r16"},
        {"h.png", "r16", ""},       {"h.png", "exr", ""},      {"h.r16", "png16", ""},
        {"h.raw", "png8", ""},      {"h.exr", "r16", ""},      {"h.r16", "exr", ""},
        {"h.exr", "png16", ""},     {"h.tif", "", "tiff"},     {"h.TIFF", "", "tiff"},
        {"h.tiff", "tiff", "tiff"}, {"h.bin", "tiff", "tiff"}, {"h.tif", "r16", ""},
        {"h.png", "tiff", ""},      {"h.r16", "tiff", ""},
    };
    for (const Case& c : cases) {
        // A new directory for each case, because names recur in the table: an h.png left by an
        // earlier case would satisfy a run that wrote nothing, and would break the check that a
        // refused run leaves no file.
        const fs::path directory = freshDirectory();
        std::vector<std::string> arguments = with(FIXED_SCENE, {"--heightmap", c.file});
        if (*c.format != '\0')
            arguments = with(arguments, {"--heightmap-format", c.format});
        const auto run = runRender(directory, arguments);
        // An empty kind marks a contradiction between name and option. The run must end with
        // status 2, the one for usage errors, and must not have created the file.
        if (*c.kind == '\0') {
            EXPECT_EQ(run.status, 2) << shown(arguments);
            EXPECT_NE(run.err.find("--heightmap-format says"), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(directory / c.file)) << shown(arguments);
            continue;
        }
        // Stops the test at once on failure, since there would be no file worth reading in the
        // next check.
        ASSERT_EQ(run.status, 0) << shown(arguments) << run.err;
        EXPECT_EQ(kindOf(readBytes(directory / c.file)), c.kind) << shown(arguments);
    }
}

// Takes the 8-bit map as the reference for the terrain's whole heights, then asks of each
// resampled file that its corners are the map's corners and that no sample leaves the map's range.
TEST(RenderPipelines, EngineSizesKeepTheCornersAndTheRange)
{
    const fs::path directory = freshDirectory();
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.png", "--heightmap-format", "png8"}))
                  .status,
              0);
    const auto map = decodePng(readBytes(directory / "h.png")).pixels;
    ASSERT_EQ(map.size(), 512u * 512u);
    const auto [lowest, highest] = std::minmax_element(map.begin(), map.end());

    // One side far below the map's 512, one just below, one near twice it, and 4097, the largest
    // accepted without --heightmap-detail.
    for (const int side : {64, 505, 1009, 4097}) {
        std::string name = std::to_string(side);
        name += ".r16";
        const auto run = runRender(
            directory, with(FIXED_SCENE, {"--heightmap", name, "--heightmap-size", std::to_string(side)}));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto words = littleEndianWords(readBytes(directory / name));
        const std::size_t n = static_cast<std::size_t>(side);
        ASSERT_EQ(words.size(), n * n);
        // A whole height h is stored as h x 257, which spreads 0..255 over 0..65535 exactly: 200
        // becomes 51400 and 255 becomes 65535. The four checks compare the first and last samples
        // of the first and last rows, where the map's last row starts at 511 * 512.
        EXPECT_EQ(words[0], map[0] * 257) << side;
        EXPECT_EQ(words[n - 1], map[511] * 257) << side;
        EXPECT_EQ(words[(n - 1) * n], map[511 * 512] * 257) << side;
        EXPECT_EQ(words[n * n - 1], map[511 * 512 + 511] * 257) << side;
        const auto [low, high] = std::minmax_element(words.begin(), words.end());
        // A Catmull-Rom curve can swing past the points it runs through, so staying within the
        // map's lowest and highest heights is a property to be checked, not one that comes with
        // the resampling.
        EXPECT_GE(*low, *lowest * 257) << side;
        EXPECT_LE(*high, *highest * 257) << side;
    }
}

TEST(RenderPipelines, NormalizeReachesBothEnds)
{
    const fs::path directory = freshDirectory();
    // 512 is the map's own side and 1009 is resampled. Both must touch 0 and 65535 exactly, so the
    // stretch has to hold for the samples that end up in the file. Both runs write n.r16, which is
    // read before the next run replaces it.
    for (const char* side : {"512", "1009"}) {
        const auto run = runRender(
            directory, with(FIXED_SCENE, {"--heightmap", "n.r16", "--heightmap-size", side, "--normalize"}));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto words = littleEndianWords(readBytes(directory / "n.r16"));
        EXPECT_EQ(*std::min_element(words.begin(), words.end()), 0) << side;
        EXPECT_EQ(*std::max_element(words.begin(), words.end()), 65535) << side;
    }
    // In EXR the same stretch ends at 0.0 and 1.0. Both are exact as floats, so plain equality is
    // right here.
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "n.exr", "--normalize"})).status, 0);
    int side = 0;
    const auto floats = readExr(directory / "n.exr", side);
    EXPECT_EQ(*std::min_element(floats.begin(), floats.end()), 0.0f);
    EXPECT_EQ(*std::max_element(floats.begin(), floats.end()), 1.0f);
}

TEST(RenderPipelines, ExrHoldsHeightsOver255)
{
    const fs::path directory = freshDirectory();
    // Whole heights as bytes, to be compared with the floats of a second run of the same scene.
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.png", "--heightmap-format", "png8"}))
                  .status,
              0);
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.exr"})).status, 0);
    const auto map = decodePng(readBytes(directory / "h.png")).pixels;
    Imf::InputFile input((directory / "h.exr").c_str());
    const Imf::Channel* channel = input.header().channels().findChannel(EXR_CHANNEL);
    ASSERT_NE(channel, nullptr);
    // The type is checked in the header because readExr cannot tell: the library converts a
    // channel of half floats to the FLOAT slice it is given, and the samples would still arrive as
    // floats.
    EXPECT_EQ(channel->type, Imf::FLOAT);
    int side = 0;
    const auto floats = readExr(directory / "h.exr", side);
    ASSERT_EQ(side, 512);
    // Mismatches are counted and checked once, as a wrong file could otherwise print 262144
    // failures. Each sample must equal the float nearest to height / 255 exactly; height 51, for
    // example, must be the float for 0.2.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < map.size(); ++i)
        wrong += floats[i] != static_cast<float>(map[i] / 255.0);
    EXPECT_EQ(wrong, 0u);
}

TEST(RenderPipelines, TiffHoldsTheWordsAndTheMapsOptions)
{
    const fs::path directory = freshDirectory();
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.png", "--heightmap-format", "png8"}))
                  .status,
              0);
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.tif", "--flip-y"})).status, 0);
    // The raw file of the same scene and options serves as the expected content of the TIFF. Both
    // runs must be given --flip-y or the rows would not line up.
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.r16", "--flip-y"})).status, 0);
    const auto map = decodePng(readBytes(directory / "h.png")).pixels;
    TIFF* tiff = TIFFOpen((directory / "h.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint32_t width = 0, length = 0;
    std::uint16_t bits = 0, samplesPerPixel = 0;
    // TIFFGetField sets this to memory owned by the open TIFF, so it must be used before TIFFClose
    // and not freed.
    char* description = nullptr;
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits), 1);
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel), 1);
    // An ASSERT where the other fields have an EXPECT: without the tag the pointer would stay
    // null, and it is made into a string below.
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description), 1);
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(length, 512u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samplesPerPixel, 1);
    // The run was given no --heightmap-format; the recorded options must still spell out the
    // format that the name h.tif implied, followed by the flip.
    EXPECT_NE(std::string(description).find("--heightmap-format tiff --flip-y"), std::string::npos)
        << description;
    // Room for the whole map, filled one scanline of 512 words at a time. The library hands 16-bit
    // samples over in the host's byte order, so they compare directly with the words decoded from
    // the raw file.
    std::vector<std::uint16_t> words(512 * 512);
    for (std::uint32_t row = 0; row < 512; ++row)
        ASSERT_EQ(TIFFReadScanline(tiff, words.data() + row * 512, row, 0), 1);
    TIFFClose(tiff);
    EXPECT_EQ(words, littleEndianWords(readBytes(directory / "h.r16")));
    EXPECT_EQ(words[511 * 512], map[0] * 257);  // flipped: map row 1 at the bottom
}

// 16-bit PNGs of whole heights say they hold 8 bits; a 320 x 200 picture
// gives the display's pixel shape.
// ------------------------------------------- detail below the map's grid

TEST(RenderPipelines, DetailedMapIsTheSameOnAnyJobsAndFromItsTiles)
{
    // 1025 from level 2 (2045 points), through the tool as a user runs it.
    const std::vector<std::string> map =
        with(FIXED_SCENE, {"--heightmap-size", "1025", "--heightmap-detail", "--flip-y"});
    const fs::path directory = freshDirectory();
    // One job against six: the files must agree to the byte, so the result may not depend on how
    // the work is shared out. The sidecar this run writes, one.json, is read at the end of the
    // test.
    ASSERT_EQ(runRender(directory, with(map, {"--heightmap", "one.r16", "-j", "1", "--metadata"})).status, 0);
    ASSERT_EQ(runRender(directory, with(map, {"--heightmap", "many.r16", "-j", "6"})).status, 0);
    const auto whole = littleEndianWords(readBytes(directory / "one.r16"));
    ASSERT_EQ(whole.size(), 1025u * 1025u);
    EXPECT_EQ(readBytes(directory / "many.r16"), readBytes(directory / "one.r16"));

    // The four tiles of 2 x 2 hold the whole map's samples, borders shared.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // A tile is named column first, then row, so "1,0" is the top right one.
            const std::string tile = std::to_string(x) + "," + std::to_string(y);
            // Every tile is written to the same t.r16 and t.json, so both are read back before the
            // next run replaces them.
            const auto run = runRender(directory, with(map, {"--heightmap", "t.r16", "--tiles", "2x2",
                                                             "--tile", tile, "--metadata"}));
            ASSERT_EQ(run.status, 0) << run.err;
            const auto words = littleEndianWords(readBytes(directory / "t.r16"));
            // 1025 points have 1024 steps between them; half of those is 512 steps, which takes
            // 513 points. Neighbouring tiles therefore repeat the row or column they share.
            ASSERT_EQ(words.size(), 513u * 513u) << tile;
            std::size_t wrong = 0;
            // Tile (x, y) starts at column x * 512 and row y * 512 of the whole map. For tile 1,1
            // the first sample is compared with row 512, column 512, which is index 512 * 1025 +
            // 512 = 525312.
            for (int r = 0; r < 513; ++r)
                for (int c = 0; c < 513; ++c)
                    wrong += words[static_cast<std::size_t>(r) * 513 + c] !=
                             whole[static_cast<std::size_t>(y * 512 + r) * 1025 + x * 512 + c];
            EXPECT_EQ(wrong, 0u) << tile;
            const auto text = readBytes(directory / "t.json");
            const auto sidecar = nlohmann::ordered_json::parse(text.begin(), text.end());
            EXPECT_EQ(sidecar["width"], 513);
            // The tile's offset counts in samples of the whole map, while width is the tile's own
            // side and mapSide that of the map it was cut from.
            EXPECT_EQ(sidecar["tile"]["left"], x * 512) << tile;
            EXPECT_EQ(sidecar["tile"]["mapSide"], 1025);
        }

    // Tiles of the resampled map too: tile 1,1 of 2 x 2 is its bottom right quarter.
    ASSERT_EQ(
        runRender(directory, with(FIXED_SCENE, {"--heightmap", "p.r16", "--heightmap-size", "1025"})).status,
        0);
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "q.r16", "--heightmap-size", "1025",
                                                      "--tiles", "2x2", "--tile", "1,1"}))
                  .status,
              0);
    const auto plain = littleEndianWords(readBytes(directory / "p.r16"));
    const auto quarter = littleEndianWords(readBytes(directory / "q.r16"));
    ASSERT_EQ(quarter.size(), 513u * 513u);
    // Tile 1,1 starts at row 512 and column 512 of the plain map. Comparing row by row lets a
    // failure name the first row that differs.
    for (int r = 0; r < 513; ++r)
        ASSERT_TRUE(std::equal(quarter.begin() + r * 513, quarter.begin() + r * 513 + 513,
                               plain.begin() + (512 + r) * 1025 + 512))
            << "row " << r;

    // The sidecar says what the detail is and the whole map's range.
    const auto text = readBytes(directory / "one.json");
    const auto sidecar = nlohmann::ordered_json::parse(text.begin(), text.end());
    // Each level halves the step between the map's 512 points, so a level has 511 * 2^level + 1
    // points on a side: 1023 at level 1 and 2045 at level 2. Level 1 falls just short of the 1025
    // asked for.
    EXPECT_EQ(sidecar["detail"]["level"], 2);
    EXPECT_EQ(sidecar["detail"]["levelSide"], 2045);
    EXPECT_EQ(sidecar["resampling"], "catmull-rom");
    const auto [low, high] = std::minmax_element(whole.begin(), whole.end());
    // The sidecar gives real heights and the file rounded words, so after scaling by 257 the two
    // may differ by half a word. The comparisons are one-sided: the recorded range may reach
    // beyond the samples in the file but must not be narrower than they are.
    EXPECT_LE(sidecar["lowestHeight"].get<double>() * 257, *low + 0.5);
    EXPECT_GE(sidecar["highestHeight"].get<double>() * 257, *high - 0.5);
    EXPECT_NE(sidecar["command"].get<std::string>().find(" --heightmap-detail"), std::string::npos);
}

TEST(RenderPipelines, DetailedMapInEveryFormatHoldsTheSameHeights)
{
    // Level 1 itself: every map point at (2i, 2j), exactly h x 257.
    const std::vector<std::string> map =
        with(FIXED_SCENE, {"--heightmap-size", "1023", "--heightmap-detail"});
    const fs::path directory = freshDirectory();
    ASSERT_EQ(runRender(directory, with(map, {"--heightmap", "d.r16"})).status, 0);
    ASSERT_EQ(runRender(directory, with(map, {"--heightmap", "d.png"})).status, 0);
    ASSERT_EQ(runRender(directory, with(map, {"--heightmap", "d.exr"})).status, 0);
    // The plain map, without detail, is the reference for the points that the detailed one has to
    // keep.
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "m.r16"})).status, 0);
    const auto words = littleEndianWords(readBytes(directory / "d.r16"));
    const auto mapWords = littleEndianWords(readBytes(directory / "m.r16"));
    // Counts map points that the detail has moved. Point i = 3, j = 1 of the map, index 515, is
    // looked up at column 6, row 2 of the detailed file, index 2 * 1023 + 6 = 2052.
    std::size_t moved = 0;
    for (int j = 0; j < 512; ++j)
        for (int i = 0; i < 512; ++i)
            moved += words[static_cast<std::size_t>(2 * j) * 1023 + 2 * i] !=
                     mapWords[static_cast<std::size_t>(j) * 512 + i];
    EXPECT_EQ(moved, 0u);
    const auto png = decodePng(readBytes(directory / "d.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_FALSE(png.hasSignificantBits);  // all 16 bits are the height's
    int side = 0;
    const auto floats = readExr(directory / "d.exr", side);
    ASSERT_EQ(side, 1023);
    // The PNG must match the words exactly, the EXR only within rounding. A word is the height x
    // 257 rounded to the nearest, up to 0.5 away from the float's value; a float's own error is at
    // most about 0.002 near 65535, which the extra 0.01 covers.
    std::size_t pngWrong = 0, exrWrong = 0;
    for (std::uint32_t y = 0; y < 1023; ++y)
        for (std::uint32_t x = 0; x < 1023; ++x) {
            const std::uint16_t word = words[y * 1023 + x];
            pngWrong += sample16(png, x, y) != word;
            // Floats are the real heights over 255, finer than the words.
            exrWrong +=
                std::abs(floats[y * 1023 + x] * 255.0 * 257.0 - word) > 0.5 + 0.01;  // a float keeps 24 bits
        }
    EXPECT_EQ(pngWrong, 0u);
    EXPECT_EQ(exrWrong, 0u);
}

TEST(RenderPipelines, ChunksSayWhatThePngHolds)
{
    struct Case {
        std::vector<std::string> options;
        // Whether the samples are still whole heights, so that a 16-bit file carries no more than
        // 8 bits of information and has to say so.
        bool eightBits;
    };
    // Sides 512 and 513 keep whole heights, and so does a flip, which only reorders rows.
    // Resampling to 1009 produces heights in between and --normalize stretches them, so in those
    // files the low byte carries something new and the chunk must be absent.
    const Case cases[] = {
        {{}, true},
        {{"--heightmap-size", "513", "--flip-y"}, true},
        {{"--heightmap-size", "1009"}, false},
        {{"--normalize"}, false},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        ASSERT_EQ(runRender(directory, with(with(FIXED_SCENE, {"--heightmap", "h.png"}), c.options)).status,
                  0);
        const auto png = decodePng(readBytes(directory / "h.png"));
        ASSERT_TRUE(png.ok);
        // The depth stays 16 in all four cases; what varies is only the statement of how many bits
        // count.
        EXPECT_EQ(png.bitDepth, 16);
        EXPECT_EQ(png.hasSignificantBits, c.eightBits) << shown(c.options);
        if (c.eightBits) {
            EXPECT_EQ(png.significantBits[0], 8);
        }
    }
    const fs::path directory = freshDirectory();
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"-o", "small.png"})).status, 0);
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"-o", "large.png", "--aspect"})).status, 0);
    const auto small = decodePng(readBytes(directory / "small.png"));
    ASSERT_TRUE(small.hasPhysical);
    EXPECT_EQ(small.physicalUnit, 0);  // a shape, not a size
    // Six pixels across take the same length as five down, so pixels are taller than wide. A 320 x
    // 200 picture then has the shape 320/6 to 200/5, which is 4 to 3.
    EXPECT_EQ(small.pixelsPerUnitX, 6u);
    EXPECT_EQ(small.pixelsPerUnitY, 5u);
    // With --aspect the file must not carry the pixel shape, or a viewer that honours it would
    // stretch the picture.
    EXPECT_FALSE(decodePng(readBytes(directory / "large.png")).hasPhysical);
}

// ------------------------------------------- the commands files record

TEST(RenderPipelines, SceneChunksMakeTheSameFilesAgain)
{
    const fs::path directory = freshDirectory();
    // No seed or grain is given, so the files can be made again only if the recorded options
    // contain the values this run used.
    const auto first = runRender(
        directory, {"--night", "--eye-level", "80", "--aspect", "-o", "a.png", "--heightmap", "a.png16",
                    "--heightmap-format", "png16", "--heightmap-size", "257", "--flip-y", "--normalize"});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto picture = decodePng(readBytes(directory / "a.png"));
    const std::string pictureScene = picture.texts.at("Scene");
    EXPECT_NE(pictureScene.find("--aspect"), std::string::npos) << pictureScene;
    // The recorded options hold no output name, so the test supplies one. Since a.png and b.png
    // must agree to the byte, text chunks included, the name cannot have found its way into the
    // file.
    const auto again = runRender(directory, with(wordsOf(pictureScene), {"-o", "b.png"}));
    ASSERT_EQ(again.status, 0) << pictureScene << again.err;
    EXPECT_EQ(readBytes(directory / "a.png"), readBytes(directory / "b.png"));

    const auto map = decodePng(readBytes(directory / "a.png16"));
    const std::string mapScene = map.texts.at("Scene");
    // Options that affect only the picture must not be recorded with the map, even though this run
    // was given several. The search is for a substring, so "--eye" also rules out --eye-level.
    for (const char* renderOnly : {"--mode", "--night", "--light", "--eye", "--jitter", "--aspect"})
        EXPECT_EQ(mapScene.find(renderOnly), std::string::npos) << mapScene;
    // --water and --prepare were not on the command line: the chunk has to write out the values in
    // force, not just repeat what was typed.
    for (const char* mapOption : {"--seed", "--water", "--prepare", "--heightmap-size 257", "--flip-y",
                                  "--normalize", "--heightmap-format png16"})
        EXPECT_NE(mapScene.find(mapOption), std::string::npos) << mapScene;
    const auto mapAgain = runRender(directory, with(wordsOf(mapScene), {"--heightmap", "b.png16"}));
    ASSERT_EQ(mapAgain.status, 0) << mapScene << mapAgain.err;
    EXPECT_EQ(readBytes(directory / "a.png16"), readBytes(directory / "b.png16"));
}

// The sidecar's keys, in the order written.
const char* const SIDECAR_KEYS[] = {
    "software",       "command",      "seed",       "grain",          "interactiveGrain", "waterLevel",
    "prepareCount",   "file",         "format",     "width",          "height",           "flipY",
    "byteOrder",      "sampleType",   "normalize",  "resampling",     "lowestHeight",     "highestHeight",
    "heightPerValue", "heightOffset", "unitMetres", "metresPerValue", "metresOffset",
};

TEST(RenderPipelines, SidecarDescribesTheMapAndItsCommandMakesTheFilesAgain)
{
    // Seed and grain from the clock: the sidecar must record the ones drawn.
    const fs::path directory = freshDirectory();
    // The space in the map's name makes the recorded command need quoting. --metadata comes
    // without a name, so the sidecar takes the map's name with .json in place of its ending.
    const auto run = runRender(directory, {"--mode", "quick", "--aspect", "-o", "view.png", "--heightmap",
                                           "my terrain.raw", "--heightmap-size", "1009", "--metadata"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto text = readBytes(directory / "my terrain.json");
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // the next line reports as an ordinary failure.
    const auto sidecar = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    ASSERT_FALSE(sidecar.is_discarded());
    // The order can be checked because ordered_json keeps keys as they stand in the file; plain
    // nlohmann::json would sort them.
    std::vector<std::string> keys;
    for (const auto& item : sidecar.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(SIDECAR_KEYS), std::end(SIDECAR_KEYS)));

    EXPECT_EQ(sidecar["software"], "quarvel-render 1.1");
    EXPECT_TRUE(sidecar["seed"].is_number_unsigned());
    EXPECT_GE(sidecar["grain"].get<double>(), 0.5);
    EXPECT_EQ(sidecar["interactiveGrain"], false);
    // The run sets neither water level nor prepare count, so these two are the program's defaults,
    // recorded all the same.
    EXPECT_EQ(sidecar["waterLevel"], 90);
    EXPECT_EQ(sidecar["prepareCount"], 1);
    EXPECT_EQ(sidecar["file"], "my terrain.raw");
    EXPECT_EQ(sidecar["format"], "r16");
    EXPECT_EQ(sidecar["width"], 1009);
    EXPECT_EQ(sidecar["height"], 1009);
    EXPECT_EQ(sidecar["flipY"], false);
    EXPECT_EQ(sidecar["byteOrder"], "little-endian");
    EXPECT_EQ(sidecar["sampleType"], "uint16");
    EXPECT_EQ(sidecar["normalize"], false);
    EXPECT_EQ(sidecar["resampling"], "catmull-rom");
    // The inverse of storing height x 257: word 25700 reads back as height 100, and at 10 metres a
    // unit as 1000 metres.
    EXPECT_EQ(sidecar["heightPerValue"].get<double>(), 1.0 / 257.0);
    EXPECT_EQ(sidecar["heightOffset"].get<double>(), 0.0);
    EXPECT_EQ(sidecar["unitMetres"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(sidecar["metresPerValue"].get<double>(), 10.0 / 257.0);
    // The lowest and highest heights are those of the file's corners' map.
    const auto words = littleEndianWords(readBytes(directory / "my terrain.raw"));
    const auto [low, high] = std::minmax_element(words.begin(), words.end());
    EXPECT_LE(sidecar["lowestHeight"].get<int>() * 257, *low);
    EXPECT_GE(sidecar["highestHeight"].get<int>() * 257, *high);

    // The command, pasted into a shell elsewhere, writes the same three files.
    const std::string command = sidecar["command"];
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(command.rfind("quarvel-render ", 0), 0u) << command;
    const fs::path elsewhere = freshDirectory();
    // The command names the program without a folder, so the built program's folder comes first in
    // PATH; the system folders follow for the shell's own needs.
    const std::string path = fs::path(QUARVEL_RENDER).parent_path().string() + ":/usr/bin:/bin";
    const auto pasted = runProgram(elsewhere, "/bin/sh", {"-c", "PATH='" + path + "'; " + command});
    ASSERT_EQ(pasted.status, 0) << command << pasted.err;
    // The sidecar is compared too, and it contains the command, so the command has to reproduce
    // itself along with the pictures and heights.
    for (const char* file : {"view.png", "my terrain.raw", "my terrain.json"})
        EXPECT_EQ(readBytes(directory / file), readBytes(elsewhere / file)) << file;
}

TEST(RenderPipelines, SidecarValuesReadBackAsHeightsAndMetres)
{
    struct Case {
        std::vector<std::string> options;
        double rounding;  // in stored values: a stretched height is rounded to the nearest
    };
    // The two cases also cover both spellings, --metadata=NAME and --metadata NAME. They share the
    // file names h.r16 and side.json, so each case reads its files before the next one runs.
    const Case cases[] = {
        {{"--heightmap", "h.r16", "--metadata=side.json"}, 0.0},
        {{"--heightmap", "h.r16", "--normalize", "--metadata", "side.json", "--unit-metres", "2.5"}, 0.5},
    };
    const fs::path directory = freshDirectory();
    ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"--heightmap", "h.png", "--heightmap-format", "png8"}))
                  .status,
              0);
    const auto map = decodePng(readBytes(directory / "h.png")).pixels;
    for (const Case& c : cases) {
        const auto run = runRender(directory, with(FIXED_SCENE, c.options));
        ASSERT_EQ(run.status, 0) << run.err;
        const auto text = readBytes(directory / "side.json");
        const auto sidecar = nlohmann::json::parse(text.begin(), text.end());
        const double perValue = sidecar["heightPerValue"];
        const double offset = sidecar["heightOffset"];
        const double metres = sidecar["unitMetres"];
        const auto words = littleEndianWords(readBytes(directory / "h.r16"));
        double worst = 0;
        // A stored value reads back as heightOffset + value * heightPerValue. For an unstretched
        // map that is 51400 / 257 = 200. If a stretched map ran from 10 to 210, the offset would
        // be 10 and the step 200 / 65535, about 0.003.
        for (std::size_t i = 0; i < map.size(); ++i)
            worst = std::max(worst, std::abs(offset + words[i] * perValue - map[i]));
        // Rounding to the nearest stored value costs at most half a step of height. The 1e-9 is
        // for the arithmetic in doubles, which even the unrounded case needs.
        EXPECT_LE(worst, c.rounding * perValue + 1e-9) << shown(c.options);
        EXPECT_DOUBLE_EQ(sidecar["metresPerValue"].get<double>(), perValue * metres);
        EXPECT_DOUBLE_EQ(sidecar["metresOffset"].get<double>(), offset * metres);
    }
}

// The sidecar is one of the run's outputs: when it cannot be written, neither
// is the height map nor the picture.
TEST(RenderPipelines, SidecarThatCannotBeWrittenLeavesNothing)
{
    const fs::path directory = freshDirectory();
    // The folder "missing" does not exist in the fresh directory, so the sidecar is the one output
    // that cannot be opened.
    const auto run = runRender(directory, with(FIXED_SCENE, {"-o", "x.png", "--heightmap", "h.r16",
                                                             "--metadata", "missing/side.json"}));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("missing/side.json"), std::string::npos) << run.err;
    // Emptiness covers more than the two named outputs: a temporary file left behind would fail
    // the test as well.
    EXPECT_TRUE(fs::is_empty(directory));
}

// ------------------------------------------------------------ messages

TEST(RenderPipelines, UsageErrorsSayWhatAndPointToHelp)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    // Besides the option parser's own messages, the table pins down strict numbers, refusing
    // spaces, hexadecimal and doubled signs, and options that need or exclude one another.
    // "./h.r16" shows that a sidecar may not replace the map even when the same file is spelled
    // differently.
    const Case cases[] = {
        {{"--eye", "5", "-o", "x.png"},
         "'--eye' is ambiguous; it could be '--eye-x', '--eye-y' or '--eye-level'"},
        {{"--night=1", "-o", "x.png"}, "option '--night' doesn't allow an argument"},
        {{"--nig=yes", "-o", "x.png"}, "option '--night' doesn't allow an argument"},
        {{"--bogus", "-o", "x.png"}, "unrecognized option '--bogus'"},
        {{"-x", "-o", "x.png"}, "invalid option -- 'x'"},
        {{"-o", "x.png", "--seed"}, "option '--seed' requires an argument"},
        {{"--grain", "2", "--interactive-grain", "-o", "x.png"},
         "--grain cannot be given with --interactive-grain"},
        {{"--heightmap", "y.png", "--heightmap-format", "r16"},
         "'y.png' asks for png16, but --heightmap-format says r16"},
        {{"--seed", " 5", "-o", "x.png"}, "--seed wants a whole number"},
        {{"--seed", "5 ", "-o", "x.png"}, "--seed wants a whole number"},
        {{"--seed", "0x10", "-o", "x.png"}, "--seed wants a whole number"},
        {{"--water", "+-1", "-o", "x.png"}, "--water wants a whole number"},
        {{"--grain", " 2", "-o", "x.png"}, "--grain wants a real number"},
        {{"--grain", "0x1p1", "-o", "x.png"}, "--grain wants a real number"},
        {{"--grain", "+-1", "-o", "x.png"}, "--grain wants a real number"},
        {{"--light", " 1,1,1", "-o", "x.png"}, "--light wants X,Y,E"},
        {{"--heightmap", "h.png", "--heightmap-size", "0x100"},
         "--heightmap-size wants a whole number 64..16385"},
        {{"--heightmap", "h.png", "--heightmap-size", "4098"},
         "--heightmap-size above 4097 needs --heightmap-detail"},
        {{"--heightmap", "h.png", "--heightmap-detail"},
         "--heightmap-detail wants --heightmap-size 514..16385"},
        {{"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "4x2", "--tile", "0,0"},
         "--tiles wants as many columns as rows, dividing the size less one (1024) evenly, not 4x2"},
        {{"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "2x2", "--tile", "2,0"},
         "--tile 2,0 is not one of --tiles 2x2"},
        {{"--fly-to", "300,40", "--heightmap-detail", "-o", "f.gif"},
         "a flight takes no --heightmap-detail, --tiles or --tile"},
        {{"-j", "4", "-o", "x.png"}, "-j needs --fly-to, --path or --heightmap-detail"},
        {{"--heightmap", "h.png", "--metadata", "--unit-metres", "0x1"}, "--unit-metres wants a real number"},
        {{"--heightmap", "h.png", "--unit-metres", "3"}, "--unit-metres needs --metadata"},
        {{"-o", "x.png", "--normalize"}, "need --heightmap"},
        {{"--heightmap", "h.json", "--heightmap-format", "r16", "--metadata"},
         "--metadata needs a file of its own"},
        {{"--heightmap", "h.r16", "--metadata", "./h.r16"}, "--metadata needs a file of its own"},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        const auto run = runRender(directory, c.arguments);
        EXPECT_EQ(run.status, 2) << shown(c.arguments);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << shown(c.arguments) << run.err;
        const std::string tail = "Try 'quarvel-render --help'\n";
        EXPECT_TRUE(run.err.ends_with(tail)) << run.err;
        // Exactly one newline, together with the ending checked above, means that reason and
        // pointer to help share a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(fs::is_empty(directory)) << shown(c.arguments);
    }
}

// Guards against a leading zero being read as octal, where 0042 would be 34 and 0257 would be 175.
// The padded and plain runs must give the same picture and the same map.
TEST(RenderPipelines, NumbersWithLeadingZerosAreTakenAlike)
{
    const fs::path directory = freshDirectory();
    const auto padded =
        runRender(directory, {"--seed", "0042", "--grain", "002.50", "--light", "01,-01,02", "--heightmap",
                              "a.r16", "--heightmap-size", "0257", "-o", "a.raw", "--mode", "quick"});
    ASSERT_EQ(padded.status, 0) << padded.err;
    const auto plain =
        runRender(directory, {"--seed", "42", "--grain", "2.5", "--light", "1,-1,2", "--heightmap", "b.r16",
                              "--heightmap-size", "257", "-o", "b.raw", "--mode", "quick"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(readBytes(directory / "a.raw"), readBytes(directory / "b.raw"));
    EXPECT_EQ(readBytes(directory / "a.r16"), readBytes(directory / "b.r16"));
}

TEST(RenderPipelines, SeedLinePastesIntoTheNextRun)
{
    for (const bool interactive : {false, true}) {
        const fs::path directory = freshDirectory();
        std::vector<std::string> arguments{"--mode", "quick", "-o", "first.raw"};
        if (interactive)
            arguments.push_back("--interactive-grain");
        // Neither a seed nor --quiet is given, so the program draws a seed and reports it on
        // standard error, with the options to repeat the run in parentheses.
        const auto first = runRender(directory, arguments);
        ASSERT_EQ(first.status, 0) << first.err;
        const auto open = first.err.find('(');
        const auto close = first.err.find(')');
        ASSERT_NE(open, std::string::npos) << first.err;
        // Takes the text strictly between the first pair of parentheses; it must be usable as
        // options just as it stands.
        const std::string pasted = first.err.substr(open + 1, close - open - 1);
        // Compares two truths: the option has to be in the line when the run used interactive
        // grain and must be absent when it did not.
        EXPECT_EQ(pasted.find("--interactive-grain") != std::string::npos, interactive) << first.err;
        EXPECT_EQ(first.err.find("grain interactive"), std::string::npos) << first.err;
        const auto again =
            runRender(directory, with(wordsOf(pasted), {"--mode", "quick", "-o", "again.raw"}));
        ASSERT_EQ(again.status, 0) << pasted << again.err;
        EXPECT_EQ(readBytes(directory / "first.raw"), readBytes(directory / "again.raw"));
    }
    // Under both spellings a successful run leaves standard error completely empty, the seed line
    // included.
    for (const char* quiet : {"--quiet", "-q"}) {
        const auto run = runRender(freshDirectory(), {quiet, "--mode", "quick", "-o", "x.raw"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << quiet;
    }
}

TEST(RenderPipelines, RefusesToWritePngToATerminal)
{
    // The test holds the master side and gives the program the other side as standard output,
    // which makes it a real terminal to the program. O_NOCTTY keeps it from becoming the test's
    // own controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // grantpt and unlockpt must both succeed before the other side can be opened. A system without
    // pseudo-terminals skips the test instead of failing it.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal to test with";
    // ptsname returns a static buffer that a later call may overwrite, so the name is copied into
    // a string.
    const std::string terminal = ptsname(master);
    // The second case names an x.raw that is not in the fresh directory. Getting the terminal
    // message with status 2 shows that the check comes before any attempt to read the input.
    for (const std::vector<std::string>& arguments :
         {with(FIXED_SCENE, {"-o", "-"}), std::vector<std::string>{"--from-raw", "x.raw", "-o", "-"}}) {
        const auto run = runRender(freshDirectory(), arguments, terminal);
        EXPECT_EQ(run.status, 2) << shown(arguments);
        EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.ends_with("Try 'quarvel-render --help'\n")) << run.err;
    }
    // The master stays open until both runs are over, because the terminal's name can be opened
    // only as long as it is.
    close(master);
}
