/*
 * Turns encoded image bytes into a bitmap through the runtime's asynchronous decoder. loadBitmap
 * copies its range out, hands the copy to bitmapDataFromBytes and wraps the caller's callback, so
 * that the bitmap can be disposed once that callback has run.
 */
#include "kivo/texture/TextureBytes.h"
#include "qob/Log.h"

#include "runtime/image/ImageDecoder.h"

namespace kivo {

void TextureBytes::bitmapDataFromBytes(std::vector<uint8_t> bytes, Result onResult) {
    runtime::ImageDecoder::decodeAsync(
        std::move(bytes), [onResult = std::move(onResult)](runtime::BitmapDataPtr bitmap, const std::string& error) {
            if (!bitmap) {
                qob::Log::error("Error loading texture image: " + error);
                onResult(nullptr);
                return;
            }
            onResult(std::move(bitmap));
        });
}

void TextureBytes::loadBitmap(Result onResult, bool disposeAfter) const {
    std::vector<uint8_t> range;
    // Widened to 64 bits so that offset plus length cannot wrap; a missing buffer also leaves the
    // range empty.
    if (Bytes && uint64_t(Offset) + Length <= Bytes->size()) {
        range.assign(Bytes->begin() + Offset, Bytes->begin() + Offset + Length);
    }
    // An empty or out-of-range slice decodes to an error like any bad image.
    bitmapDataFromBytes(std::move(range),
                        [onResult = std::move(onResult), disposeAfter](runtime::BitmapDataPtr bitmap) {
                            onResult(bitmap);
                            if (disposeAfter && bitmap) bitmap->dispose();
                        });
}

}  // namespace kivo
