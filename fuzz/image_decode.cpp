// Feeds arbitrary bytes to the picture decoder (PNG and JPEG, as the
// runtime reads them from files and asset sources): it must give a bitmap
// or a runtime::Error, never crash, read out of bounds or allocate without
// limit. A decoded bitmap has as many pixels as its size says.
#include <cstddef>
#include <cstdint>

#include "runtime/Error.h"
#include "runtime/image/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        runtime::BitmapDataPtr bitmap = runtime::ImageDecoder::decode(data, size);
        if (!bitmap || bitmap->byteSize() != static_cast<size_t>(bitmap->width()) * bitmap->height() * 4) {
            __builtin_trap();
        }
    } catch (const runtime::Error&) {
    }
    return 0;
}
