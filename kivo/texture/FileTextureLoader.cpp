/*
 * Supplies a texture's stored bytes by reading one range of a file.
 */
#include "kivo/texture/FileTextureLoader.h"

#include "runtime/files/Files.h"

namespace kivo {

std::optional<std::vector<uint8_t>> FileTextureLoader::getBytes() {
    return runtime::Files::readRange(SourceFile, SourceOffset, SourceLength);
}

}  // namespace kivo
