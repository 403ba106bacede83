#include "runtime/image/Inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "runtime/Error.h"

namespace runtime {

namespace {

// One decompressor per thread: pages are inflated on the worker pool too,
// and a decompressor holds its tables while it works.
libdeflate_decompressor* threadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor) throw Error("Cannot start inflating");
    return decompressor.get();
}

// Says why a stream libdeflate refused is wrong. zlib inflates it as far as
// it goes, so the message tells a corrupt stream (with zlib's reason) from
// one that ends early or has more to give.
[[noreturn]] void explainRefusal(const uint8_t* bytes, size_t size, size_t expectedSize) {
    // zlib refuses a null output buffer, which an empty vector may give.
    std::vector<uint8_t> out(std::max<size_t>(expectedSize, 1));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Error("Cannot start inflating");
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    const bool more = produced > expectedSize || (status == Z_BUF_ERROR && z.avail_out == 0 && z.avail_in > 0);
    const std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    if (status == Z_DATA_ERROR || (status == Z_STREAM_END && produced == expectedSize)) {
        throw Error("Corrupt DEFLATE stream" + (message.empty() ? std::string() : ": " + message));
    }
    throw Error("DEFLATE stream gave " + std::string(more ? "more than " : "") +
                std::to_string(std::min(produced, expectedSize)) + " bytes, expected " + std::to_string(expectedSize));
}

}  // namespace

// The whole stream is at hand and its size is known: libdeflate inflates it
// in one call, several times faster than zlib's streaming inflater.
void Inflate::inflateInto(const uint8_t* bytes, size_t size, uint8_t* out, size_t expectedSize) {
    uint8_t none = 0;  // an empty buffer may have no storage to point at
    size_t produced = 0;
    const auto result =
        libdeflate_deflate_decompress(threadDecompressor(), bytes, size, out ? out : &none, expectedSize, &produced);
    if (result == LIBDEFLATE_SUCCESS && produced == expectedSize) return;
    explainRefusal(bytes, size, expectedSize);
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
