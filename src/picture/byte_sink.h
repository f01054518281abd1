// byte_sink.h -- where an encoder writes a file: an open file or memory.
//
// Writes name their place, so that TIFF and EXR can go back over the
// offsets they fill in at the end; a PNG's follow each other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct ByteSink {
    void* context;
    // The bytes at `offset` from the start (beyond the end, the bytes
    // between read as zeros); false when they could not be written.
    bool (*write)(void* context, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
};

// A sink into `bytes`, which it grows as the file does.
inline ByteSink memorySink(std::vector<std::uint8_t>& bytes)
{
    return {&bytes, [](void* context, std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
                auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
                const auto at = static_cast<std::size_t>(offset);
                if (out.size() < at + size)
                    out.resize(at + size);
                std::copy_n(data, size, out.begin() + static_cast<std::ptrdiff_t>(at));
                return true;
            }};
}
