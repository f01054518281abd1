// exr_export.cpp -- the float height map through OpenEXR, into memory.
//
// OpenEXR reports failures by throwing; the library's exceptions are caught
// here, at its edge, and become a false result like libpng's errors.
#include "picture/exr_export.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStdIO.h>
#include <ImfStringAttribute.h>

#include <exception>

bool encodeHeightExr(std::span<const float> samples, int side, std::span<const PngText> texts,
                     std::vector<std::uint8_t>& exr)
{
    const std::size_t n = static_cast<std::size_t>(side);
    if (side <= 0 || samples.size() != n * n)
        return false;
    exr.clear();
    try {
        Imf::Header header(side, side);
        header.compression() = Imf::ZIP_COMPRESSION;
        header.channels().insert(EXR_HEIGHT_CHANNEL, Imf::Channel(Imf::FLOAT));
        for (const PngText& text : texts)
            header.insert(text.keyword, Imf::StringAttribute(text.text));
        Imf::StdOSStream stream;
        {
            // The file writes its line offsets when it closes, at the end of this block.
            Imf::OutputFile file(stream, header);
            Imf::FrameBuffer frame;
            // OpenEXR takes a writable base pointer but only reads through it.
            char* const base = const_cast<char*>(reinterpret_cast<const char*>(samples.data()));
            frame.insert(EXR_HEIGHT_CHANNEL, Imf::Slice(Imf::FLOAT, base, sizeof(float), sizeof(float) * n));
            file.setFrameBuffer(frame);
            file.writePixels(side);
        }
        const std::string bytes = stream.str();
        exr.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const std::exception&) {
        exr.clear();
        return false;
    }
}
