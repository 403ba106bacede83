#pragma once
// Raw DEFLATE streams (RFC 1951, no zlib or gzip header), as stored for the
// 32-bit pixels of "bgra" texture pages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace runtime {

class Inflate {
public:
    static constexpr size_t MaxRatio = 1032;  // the most bytes one byte of a stream can give
    // Inflates exactly `expectedSize` bytes. Raises runtime::Error when the
    // stream is corrupt or does not inflate to that size.
    static std::vector<uint8_t> raw(const uint8_t* bytes, size_t size, size_t expectedSize);
    // The same into storage that is not cleared first (the inflater writes
    // every byte of it): texture pages are megabytes, and clearing them
    // costs a tenth of inflating them.
    static std::unique_ptr<uint8_t[]> rawUncleared(const uint8_t* bytes, size_t size, size_t expectedSize);
    // Compresses into a raw DEFLATE stream (the asset builder and tests use it).
    static std::vector<uint8_t> deflateRaw(const uint8_t* bytes, size_t size, int level = 9);

private:
    // Each backend inflates into storage of exactly `expectedSize` bytes and
    // raises runtime::Error naming what is wrong with the stream.
    static void inflateInto(const uint8_t* bytes, size_t size, uint8_t* out, size_t expectedSize);
};

}  // namespace runtime
