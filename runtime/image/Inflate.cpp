#include "runtime/image/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "runtime/Error.h"

namespace runtime {

std::vector<uint8_t> Inflate::raw(const uint8_t* bytes, size_t size, size_t expectedSize) {
    // DEFLATE gives at most 258 bytes for every two bits (a longest match in
    // one-bit codes), 1032 per byte: a larger expected size is refused
    // before its buffer is made, so a damaged size costs nothing.
    if (expectedSize > size * MaxRatio + 258) {
        throw Error("DEFLATE stream of " + std::to_string(size) + " bytes cannot give " + std::to_string(expectedSize) +
                    " bytes");
    }
    // zlib refuses a null output buffer, which an empty vector may give.
    std::vector<uint8_t> out(std::max<size_t>(expectedSize, 1));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Error("Cannot start inflating");
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    size_t produced = out.size() - z.avail_out;
    // A stream that has more to give than expected fails as well.
    bool more = produced > expectedSize || (status == Z_BUF_ERROR && z.avail_out == 0 && z.avail_in > 0);
    std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    if (status == Z_STREAM_END && produced == expectedSize) {
        out.resize(expectedSize);
        return out;
    }
    if (status == Z_DATA_ERROR) throw Error("Corrupt DEFLATE stream: " + message);
    throw Error("DEFLATE stream gave " + std::string(more ? "more than " : "") +
                std::to_string(std::min(produced, expectedSize)) + " bytes, expected " + std::to_string(expectedSize));
}

std::vector<uint8_t> Inflate::deflateRaw(const uint8_t* bytes, size_t size, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Error("Cannot start deflating");
    }
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw Error("Deflating failed");
    return out;
}

}  // namespace runtime
