// Feeds arbitrary bytes to the raw DEFLATE reader, as texture pages store
// their pixels: the first two bytes give the expected size (as a page
// record does), the rest is the stream. It must inflate to exactly that size
// or raise runtime::Error. And any bytes deflated must inflate back to
// themselves.
#include <cstddef>
#include <cstdint>

#include "runtime/Error.h"
#include "runtime/image/Inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 2) {
        const size_t expected = (size_t(data[0]) << 8 | data[1]) * 16;
        try {
            if (runtime::Inflate::raw(data + 2, size - 2, expected).size() != expected) __builtin_trap();
        } catch (const runtime::Error&) {
        }
    }
    const auto packed = runtime::Inflate::deflateRaw(data, size);
    if (runtime::Inflate::raw(packed.data(), packed.size(), size) != std::vector<uint8_t>(data, data + size)) {
        __builtin_trap();
    }
    return 0;
}
