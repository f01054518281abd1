// exr_export.cpp -- the float height map through OpenEXR, written into a
// sink as OpenEXR makes it.
//
// OpenEXR reports failures by throwing; the library's exceptions are caught
// here, at its edge, and become a false result like libpng's errors.
#include "picture/exr_export.h"

#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <ImfThreading.h>

#include <algorithm>
#include <exception>

namespace {

constexpr int EXR_HELPERS_MAX = 8;

// OpenEXR's output stream over a sink: it goes back to the line offsets
// when the file closes.
class SinkStream : public Imf::OStream {
   public:
    explicit SinkStream(const ByteSink& sink) : Imf::OStream("height map"), sink_(sink) {}

    void write(const char c[], int n) override
    {
        if (n < 0 || !sink_.write(sink_.context, position_, reinterpret_cast<const std::uint8_t*>(c),
                                  static_cast<std::size_t>(n)))
            throw Iex::IoExc("cannot write the height map");
        position_ += static_cast<std::uint64_t>(n);
    }
    std::uint64_t tellp() override { return position_; }
    void seekp(std::uint64_t position) override { position_ = position; }

   private:
    ByteSink sink_;
    std::uint64_t position_ = 0;
};

}  // namespace

bool encodeHeightExr(std::span<const float> samples, int side, std::span<const PngText> texts,
                     std::vector<std::uint8_t>& exr)
{
    exr.clear();
    const bool ok = encodeHeightExr(samples, side, texts, memorySink(exr));
    if (!ok)
        exr.clear();
    return ok;
}

bool encodeHeightExr(std::span<const float> samples, int side, std::span<const PngText> texts,
                     const ByteSink& sink, int threads)
{
    const std::size_t n = static_cast<std::size_t>(side);
    if (side <= 0 || samples.size() != n * n)
        return false;
    try {
        Imf::Header header(side, side);
        header.compression() = Imf::ZIP_COMPRESSION;
        header.channels().insert(EXR_HEIGHT_CHANNEL, Imf::Channel(Imf::FLOAT));
        for (const PngText& text : texts)
            header.insert(text.keyword, Imf::StringAttribute(text.text));
        SinkStream stream(sink);
        // OpenEXR's pool compresses blocks of lines while the file writes
        // them in order; with no threads the calling thread does it all.
        // Each helper holds two blocks of lines in and out of zlib (3.5 MB
        // at 8193 a side): past 8 they cost more memory than they save time.
        const int helpers = threads > 1 ? std::min(threads, EXR_HELPERS_MAX) : 0;
        if (Imf::globalThreadCount() != helpers)
            Imf::setGlobalThreadCount(helpers);
        // The file writes its line offsets when it closes, at the end of this block.
        Imf::OutputFile file(stream, header, helpers);
        Imf::FrameBuffer frame;
        // OpenEXR takes a writable base pointer but only reads through it.
        char* const base = const_cast<char*>(reinterpret_cast<const char*>(samples.data()));
        frame.insert(EXR_HEIGHT_CHANNEL, Imf::Slice(Imf::FLOAT, base, sizeof(float), sizeof(float) * n));
        file.setFrameBuffer(frame);
        file.writePixels(side);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
