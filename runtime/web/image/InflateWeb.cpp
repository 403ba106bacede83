// Raw DEFLATE in the browser build: the runtime's own inflater (stb's
// refuses the incomplete codes compressors make), and stb_image_write's
// compressor for the rare writer.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/Error.h"
#include "runtime/image/Inflate.h"
#include "runtime/image/RawInflater.h"

// Defined by stb_image_write's implementation, not declared by its header.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace runtime {

void Inflate::inflateInto(const uint8_t* bytes, size_t size, uint8_t* out, size_t expectedSize) {
    uint8_t none = 0;  // an empty buffer may have no storage to point at
    std::string error;
    const long produced = RawInflater::inflate(bytes, size, out ? out : &none, expectedSize, error);
    if (produced < 0 && error == "more than") {
        throw Error("DEFLATE stream gave more than " + std::to_string(expectedSize) + " bytes, expected " +
                    std::to_string(expectedSize));
    }
    if (produced < 0) throw Error("Corrupt DEFLATE stream: " + error);
    if (static_cast<size_t>(produced) != expectedSize) {
        throw Error("DEFLATE stream gave " + std::to_string(produced) + " bytes, expected " +
                    std::to_string(expectedSize));
    }
}

std::vector<uint8_t> Inflate::deflateRaw(const uint8_t* bytes, size_t size, int level) {
    int length = 0;
    unsigned char* zlib = stbi_zlib_compress(const_cast<unsigned char*>(bytes), static_cast<int>(size), &length,
                                             std::clamp(level, 1, 9) * 2);
    if (!zlib || length < 6) throw Error("Deflating failed");
    // Without the two header bytes and the four of the checksum: the raw stream.
    std::vector<uint8_t> out(zlib + 2, zlib + length - 4);
    std::free(zlib);
    return out;
}

}  // namespace runtime
