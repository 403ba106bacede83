// What every backend shares: telling the formats apart, the size limits and
// decoding on the worker pool. The decoder itself is the platform's (ImageDecoderDesktop.cpp,
// or the web backend's).
#include "runtime/image/ImageDecoder.h"

#include <cstring>
#include <memory>
#include <string>

#include "runtime/Error.h"
#include "runtime/WorkerPool.h"

namespace runtime {

bool ImageDecoder::isPNG(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

void ImageDecoder::requireDecodableSize(const char* format, uint64_t width, uint64_t height) {
    if (width <= MaxSide && height <= MaxSide && width * height <= MaxPixels) return;
    throw Error(std::string(format) + " image too large: " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels (at most " + std::to_string(MaxSide) + " a side and " + std::to_string(MaxPixels) +
                " in all)");
}

bool ImageDecoder::isJPEG(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

void ImageDecoder::decodeAsync(std::vector<uint8_t> bytes, Done done) {
    WorkerPool::run(
        [bytes = std::move(bytes)]() -> WorkerPool::Result {
            try {
                return {decode(bytes), {}};
            } catch (const std::exception& e) {
                return {nullptr, e.what()};
            }
        },
        [done = std::move(done)](WorkerPool::Result result) {
            done(std::static_pointer_cast<BitmapData>(result.value), result.error);
        });
}

}  // namespace runtime
