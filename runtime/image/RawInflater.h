#pragma once
// A small decoder of raw DEFLATE streams (RFC 1951) written out in full, for
// the platforms that have no inflate library (the browser build). It takes
// every stream a conforming compressor makes, incomplete codes included.

#include <cstddef>
#include <cstdint>
#include <string>

namespace runtime {

class RawInflater {
public:
    // Inflates into out[0, capacity). Returns the bytes made, or -1 with the
    // reason in `error` for a corrupt stream, one that ends early, or one
    // that would give more than `capacity` bytes ("more than" then starts
    // the reason).
    static long inflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, std::string& error);
};

}  // namespace runtime
