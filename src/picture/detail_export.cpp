// detail_export.cpp -- the detailed grid at an image's side, in blocks of
// image rows and columns shared out among threads.
//
// A block works out the part of the level's grid its samples read (the
// Catmull-Rom's four points either way), resamples it along the rows, then
// down the columns, in heightField's order, and stores each sample where the
// image wants it. Memory: the image itself and a block's grid per thread.
// The image's buffer is left unset: every sample is written once, by the
// thread that works out its block, which is also the first to touch its page.
#include "picture/detail_export.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

#include "picture/height_export.h"

namespace {

// A block: image rows and columns. With a level at most twice the side a
// block reads some 260 x 260 grid points, half a megabyte of reals, and
// works out a tenth more than it reads, the map cells its edges cut.
constexpr int BAND = 128;
constexpr int STRIP = 128;

// A thread's working grids.
struct BlockScratch {
    std::vector<double> grid;    // the level's points the block reads
    std::vector<double> across;  // those rows resampled to the block's columns
};

// work(block, scratch) for every block 0..count - 1, each thread taking the
// next one not yet taken. Threads the system refuses leave their blocks to
// the others.
template <class Work>
void inParallel(int count, int threads, const Work& work)
{
    std::atomic<int> next{0};
    const auto run = [&] {
        BlockScratch scratch;
        for (int block = next++; block < count; block = next++)
            work(block, scratch);
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < std::min(threads, count); ++i) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& thread : pool)
        thread.join();
}

// Every sample of the image's part, through store(index in the part, height).
template <class Store>
void detailSamples(GeneratedHeights generated, const DetailSettings& settings, const DetailImage& image,
                   const Store& store)
{
    const int level = detailLevelFor(image.side);
    const int points = detailSide(level);
    const int side = image.side;
    const bool exact = points == side;
    const std::vector<ResampleTap> taps = exact ? std::vector<ResampleTap>{} : resampleTaps(points, side);
    // The taps' grid points with the edge repeated, worked out once, not at every sample.
    std::vector<std::array<int, 4>> tapPoints(taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
            tapPoints[i][k] = std::clamp(taps[i].first + static_cast<int>(k), 0, points - 1);
    // The cubic's overshoot stays inside the range written: the stretched
    // range, or heights 1 (the sea stays flat) to 255.
    const double low = image.normalize ? image.range.lowest : 1.0;
    const double high = image.normalize ? image.range.highest : 255.0;
    const ImagePart part = image.part;
    const int bands = (part.height + BAND - 1) / BAND;
    const int strips = (part.width + STRIP - 1) / STRIP;
    const auto sourceRow = [&](int y) { return image.flipY ? side - 1 - y : y; };

    // The blocks down each strip in turn: the threads at work together write
    // rows far apart, so their first writes to the samples' fresh pages do
    // not all wait on the same page table (a band's rows are 2 MB at 8193).
    inParallel(bands * strips, image.threads, [&](int block, BlockScratch& scratch) {
        const int y0 = part.top + block % bands * BAND;
        const int y1 = std::min(y0 + BAND, part.top + part.height);
        const int x0 = part.left + block / bands * STRIP;
        const int x1 = std::min(x0 + STRIP, part.left + part.width);
        const int width = x1 - x0;
        const int firstSource = std::min(sourceRow(y0), sourceRow(y1 - 1));
        const int lastSource = std::max(sourceRow(y0), sourceRow(y1 - 1));
        const auto storeRow = [&](int y, auto height) {
            const std::size_t at = static_cast<std::size_t>(y - part.top) * part.width + (x0 - part.left);
            for (int x = 0; x < width; ++x)
                store(at + x, std::clamp(height(x), low, high));
        };
        if (exact) {
            const int rows = lastSource - firstSource + 1;
            scratch.grid.resize(static_cast<std::size_t>(rows) * width);
            detailRegion(generated, settings, level, x0, firstSource, width, rows, scratch.grid);
            for (int y = y0; y < y1; ++y) {
                const double* const line =
                    scratch.grid.data() + static_cast<std::size_t>(sourceRow(y) - firstSource) * width;
                storeRow(y, [&](int x) { return line[x]; });
            }
            return;
        }
        // The grid points the block's taps reach.
        const int top = tapPoints[static_cast<std::size_t>(firstSource)][0];
        const int bottom = tapPoints[static_cast<std::size_t>(lastSource)][3];
        const int left = tapPoints[static_cast<std::size_t>(x0)][0];
        const int right = tapPoints[static_cast<std::size_t>(x1 - 1)][3];
        const int rows = bottom - top + 1;
        const int columns = right - left + 1;
        scratch.grid.resize(static_cast<std::size_t>(rows) * columns);
        detailRegion(generated, settings, level, left, top, columns, rows, scratch.grid);
        // Along the rows, then down the columns, as heightField does.
        scratch.across.resize(static_cast<std::size_t>(rows) * width);
        for (int r = 0; r < rows; ++r) {
            const double* const line = scratch.grid.data() + static_cast<std::size_t>(r) * columns;
            double* const out = scratch.across.data() + static_cast<std::size_t>(r) * width;
            for (int x = 0; x < width; ++x) {
                const auto at = static_cast<std::size_t>(x0 + x);
                double sum = 0.0;
                for (std::size_t k = 0; k < 4; ++k)
                    sum += taps[at].weights[k] * line[tapPoints[at][k] - left];
                out[x] = sum;
            }
        }
        for (int y = y0; y < y1; ++y) {
            const auto at = static_cast<std::size_t>(sourceRow(y));
            const ResampleTap& tap = taps[at];
            const double* lines[4];
            for (std::size_t k = 0; k < 4; ++k)
                lines[k] = scratch.across.data() + static_cast<std::size_t>(tapPoints[at][k] - top) * width;
            storeRow(y, [&](int x) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += tap.weights[k] * lines[k][x];
                return sum;
            });
        }
    });
}

// A height as a 16-bit word, as heightWords makes it.
struct WordScale {
    bool normalize;
    double lowest;
    double span;
    std::uint16_t operator()(double height) const
    {
        const double value = !normalize ? height * 257.0
                             : span > 0 ? (height - lowest) * 65535.0 / span
                                        : 0.0;
        // lround without the call: a positive double's fraction is exact,
        // and a half goes up; negatives end at 0 either way.
        const auto whole = static_cast<long>(value);
        const long rounded = whole + (value - static_cast<double>(whole) >= 0.5 ? 1 : 0);
        return static_cast<std::uint16_t>(std::clamp(rounded, 0L, 65535L));
    }
};

WordScale wordScale(const DetailImage& image)
{
    return {image.normalize, image.range.lowest, image.range.highest - image.range.lowest};
}

std::size_t partSamples(const DetailImage& image)
{
    return static_cast<std::size_t>(image.part.width) * static_cast<std::size_t>(image.part.height);
}

}  // namespace

int detailLevelFor(int side)
{
    int level = 1;
    while (level < DETAIL_LEVEL_MAX && detailSide(level) < side)
        ++level;
    return level;
}

DetailRange detailRange(GeneratedHeights generated, const DetailSettings& settings, int level, int threads)
{
    constexpr int BLOCK = 256;
    const int points = detailSide(level);
    const int blocksAcross = (points + BLOCK - 1) / BLOCK;
    std::vector<DetailRange> ranges(static_cast<std::size_t>(blocksAcross) * blocksAcross);
    inParallel(static_cast<int>(ranges.size()), threads, [&](int block, BlockScratch& scratch) {
        const int x0 = block % blocksAcross * BLOCK;
        const int y0 = block / blocksAcross * BLOCK;
        const int width = std::min(BLOCK, points - x0);
        const int height = std::min(BLOCK, points - y0);
        scratch.grid.resize(static_cast<std::size_t>(width) * height);
        detailRegion(generated, settings, level, x0, y0, width, height, scratch.grid);
        const auto [lowest, highest] = std::minmax_element(scratch.grid.begin(), scratch.grid.end());
        ranges[static_cast<std::size_t>(block)] = {*lowest, *highest};
    });
    DetailRange range = ranges.front();
    for (const DetailRange& block : ranges)
        range = {std::min(range.lowest, block.lowest), std::max(range.highest, block.highest)};
    return range;
}

ImagePart tilePart(int side, int columns, int rows, int x, int y)
{
    const long long steps = side - 1;
    const auto edge = [&](int i, int count) { return static_cast<int>(i * steps / count); };
    const int left = edge(x, columns);
    const int top = edge(y, rows);
    return {left, top, edge(x + 1, columns) - left + 1, edge(y + 1, rows) - top + 1};
}

DetailSamples<std::uint16_t> detailWords(GeneratedHeights generated, const DetailSettings& settings,
                                         const DetailImage& image)
{
    DetailSamples<std::uint16_t> words(partSamples(image));
    const WordScale scale = wordScale(image);
    detailSamples(generated, settings, image,
                  [&](std::size_t at, double height) { words[at] = scale(height); });
    return words;
}

void detailR16(GeneratedHeights generated, const DetailSettings& settings, const DetailImage& image,
               DetailSamples<std::uint8_t>& bytes)
{
    // Written straight as little-endian bytes: the file is the only copy.
    bytes.resize(2 * partSamples(image));
    const WordScale scale = wordScale(image);
    detailSamples(generated, settings, image, [&](std::size_t at, double height) {
        const std::uint16_t word = scale(height);
        bytes[2 * at] = static_cast<std::uint8_t>(word & 0xFF);
        bytes[2 * at + 1] = static_cast<std::uint8_t>(word >> 8);
    });
}

DetailSamples<float> detailFloats(GeneratedHeights generated, const DetailSettings& settings,
                                  const DetailImage& image)
{
    DetailSamples<float> floats(partSamples(image));
    const double lowest = image.normalize ? image.range.lowest : 0.0;
    const double span = image.normalize ? image.range.highest - image.range.lowest : 255.0;
    detailSamples(generated, settings, image, [&](std::size_t at, double height) {
        floats[at] = static_cast<float>(span > 0 ? (height - lowest) / span : 0.0);
    });
    return floats;
}
