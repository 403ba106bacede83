#include "runtime/image/Inflate.h"

#include <string>

#include "runtime/Error.h"

// What both backends share: the size check and the two kinds of buffer.
// Each backend brings inflateInto and deflateRaw.

namespace runtime {

namespace {

// DEFLATE gives at most 258 bytes for every two bits (a longest match in
// one-bit codes), 1032 per byte: a larger expected size is refused before
// its buffer is made, so a damaged size costs nothing.
void refuseImpossibleSize(size_t size, size_t expectedSize) {
    if (expectedSize > size * Inflate::MaxRatio + 258) {
        throw Error("DEFLATE stream of " + std::to_string(size) + " bytes cannot give " + std::to_string(expectedSize) +
                    " bytes");
    }
}

}  // namespace

std::vector<uint8_t> Inflate::raw(const uint8_t* bytes, size_t size, size_t expectedSize) {
    refuseImpossibleSize(size, expectedSize);
    std::vector<uint8_t> out(expectedSize);
    inflateInto(bytes, size, out.data(), expectedSize);
    return out;
}

std::unique_ptr<uint8_t[]> Inflate::rawUncleared(const uint8_t* bytes, size_t size, size_t expectedSize) {
    refuseImpossibleSize(size, expectedSize);
    // new[] without braces leaves the bytes as they are.
    std::unique_ptr<uint8_t[]> out(new uint8_t[expectedSize]);
    inflateInto(bytes, size, out.get(), expectedSize);
    return out;
}

}  // namespace runtime
