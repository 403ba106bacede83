#pragma once
// An encoded image (PNG or JPEG) lying in a range of a byte buffer.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/image/BitmapData.h"

namespace kivo {

class TextureBytes {
public:
    using Buffer = std::shared_ptr<const std::vector<uint8_t>>;
    using Result = std::function<void(runtime::BitmapDataPtr)>;

    TextureBytes(Buffer bytes, uint32_t offset, uint32_t length)
        : Bytes(std::move(bytes)), Offset(offset), Length(length) {}

    Buffer Bytes;
    uint32_t Offset = 0;
    uint32_t Length = 0;

    // Decodes the whole buffer on a worker; onResult on the main thread with
    // the bitmap, or with none after logging the decoding error.
    static void bitmapDataFromBytes(std::vector<uint8_t> bytes, Result onResult);
    // Decodes Offset..Offset+Length of Bytes (a range outside the buffer is a
    // decoding error). With disposeAfter the bitmap is released once
    // onResult returns; a receiver that keeps the bitmap passes false.
    void loadBitmap(Result onResult, bool disposeAfter = true) const;
};

using TextureBytesPtr = std::shared_ptr<TextureBytes>;

}  // namespace kivo
