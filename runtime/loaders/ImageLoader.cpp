/*
 * Decodes the bytes into a bitmap, handed on as an untyped pointer.
 */
#include "runtime/loaders/ImageLoader.h"

#include "runtime/image/ImageDecoder.h"

namespace runtime {

std::shared_ptr<void> ImageLoader::decode(std::vector<uint8_t> bytes) const { return ImageDecoder::decode(bytes); }

}  // namespace runtime
