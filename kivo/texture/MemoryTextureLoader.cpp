/*
 * Hands out a copy of one range of a shared byte buffer, after checking that the range lies inside
 * it.
 */
#include "kivo/texture/MemoryTextureLoader.h"
#include "qob/Log.h"

#include "runtime/Error.h"

namespace kivo {

std::optional<std::vector<uint8_t>> MemoryTextureLoader::getBytes() {
    const size_t total = SourceBytes ? SourceBytes->size() : 0;
    qob::Log::info("Getting " + std::to_string(SourceLength) + " bytes from memory array at offset: " +
                   std::to_string(SourceOffset) + " total len: " + std::to_string(total));
    // The sum is taken in 64 bits: offset 4294967295 plus length 2 would wrap to 1 in 32 bits and
    // pass the test.
    if (uint64_t(SourceOffset) + SourceLength > total) {
        throw runtime::RangeError("Texture bytes " + std::to_string(SourceOffset) + "+" + std::to_string(SourceLength) +
                                  " lie outside a buffer of " + std::to_string(total));
    }
    return std::vector<uint8_t>(SourceBytes->begin() + SourceOffset,
                                SourceBytes->begin() + SourceOffset + SourceLength);
}

}  // namespace kivo
