#include "runtime/gpu/GpuCommandStream.h"

#include <algorithm>
#include <exception>
#include <string>

#include "runtime/DebugOutput.h"

namespace runtime {

void GpuCommandStream::grow(size_t atLeast) {
    const size_t capacity = std::max(atLeast, capacity_ * 2);
    auto bytes = std::make_unique<uint8_t[]>(capacity);
    if (used_) std::memcpy(bytes.get(), bytes_.get(), used_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void GpuCommandStream::replay() {
    for (size_t at = 0; at < used_;) {
        const uint8_t* record = bytes_.get() + at;
        const Header h = header(record);
        // A recorded call raises nothing by design; should one, the rest of
        // the frame still runs.
        try {
            h.replay(record);
        } catch (const std::exception& e) {
            DebugOutput::write(std::string("GPU command failed: ") + e.what());
        }
        at += h.size;
    }
    used_ = 0;
}

}  // namespace runtime
