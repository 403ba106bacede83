// Decoding on the worker pool, the same on every backend: the decoder itself
// is the platform's (ImageDecoder.cpp, or the web backend's).
#include <memory>

#include "runtime/WorkerPool.h"
#include "runtime/image/ImageDecoder.h"

namespace runtime {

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
