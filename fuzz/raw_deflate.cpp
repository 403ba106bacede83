// Feeds arbitrary bytes to the raw DEFLATE reader, as texture pages store
// their pixels: the first two bytes give the expected size (as a page
// record does), the rest is the stream. It must inflate to exactly that size
// or raise runtime::Error, and agree with zlib's inflater on which streams
// are whole and what they hold. And any bytes deflated must inflate back to
// themselves.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/Error.h"
#include "runtime/image/Inflate.h"

namespace {

// zlib's answer: the bytes when the stream ends having given exactly `expected`.
std::optional<std::vector<uint8_t>> zlibInflate(const uint8_t* data, size_t size, size_t expected) {
    std::vector<uint8_t> out(expected + 1);  // one byte more shows a stream that gives too much
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END || produced != expected) return std::nullopt;
    out.resize(expected);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 2) {
        const size_t expected = (size_t(data[0]) << 8 | data[1]) * 16;
        std::optional<std::vector<uint8_t>> ours;
        try {
            ours = runtime::Inflate::raw(data + 2, size - 2, expected);
            if (ours->size() != expected) __builtin_trap();
        } catch (const runtime::Error&) {
        }
        if (ours != zlibInflate(data + 2, size - 2, expected)) __builtin_trap();
    }
    const auto packed = runtime::Inflate::deflateRaw(data, size);
    if (runtime::Inflate::raw(packed.data(), packed.size(), size) != std::vector<uint8_t>(data, data + size)) {
        __builtin_trap();
    }
    return 0;
}
