#pragma once
// A texture loader over a byte range of a file (an asset library on disk).

#include "kivo/texture/TextureLoader.h"

namespace kivo {

class FileTextureLoader : public TextureLoader {
public:
    FileTextureLoader(std::string file, uint32_t offset, uint32_t length, uint32_t width, uint32_t height,
                      std::string format)
        : TextureLoader(width, height, std::move(format)),
          SourceFile(std::move(file)),
          SourceOffset(offset),
          SourceLength(length) {}

    std::string SourceFile;
    uint32_t SourceOffset = 0;
    uint32_t SourceLength = 0;

    // Raises IOError when the file is missing or the range runs past its end.
    std::optional<std::vector<uint8_t>> getBytes() override;
    std::string toString() const override { return "[FileTextureLoader " + SourceFile + "]"; }
};

}  // namespace kivo
