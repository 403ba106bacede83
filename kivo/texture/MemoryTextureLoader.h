#pragma once
// A texture loader over a range of a byte buffer in memory.

#include "kivo/texture/TextureLoader.h"

namespace kivo {

class MemoryTextureLoader : public TextureLoader {
public:
    using Buffer = std::shared_ptr<const std::vector<uint8_t>>;

    MemoryTextureLoader(Buffer bytes, uint32_t offset, uint32_t length, uint32_t width, uint32_t height,
                        std::string format)
        : TextureLoader(width, height, std::move(format)),
          SourceBytes(std::move(bytes)),
          SourceOffset(offset),
          SourceLength(length) {}

    Buffer SourceBytes;
    uint32_t SourceOffset = 0;
    uint32_t SourceLength = 0;

    // Raises RangeError when the range lies outside the buffer.
    std::optional<std::vector<uint8_t>> getBytes() override;
    std::string toString() const override { return "[MemoryTextureLoader]"; }
};

}  // namespace kivo
