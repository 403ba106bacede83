// Picture decoding in the browser build: PNG and JPEG through stb_image,
// which builds from source with the program (no library to fetch).
#include <stb/stb_image.h>

#include <cstring>
#include <memory>

#include "runtime/Error.h"
#include "runtime/image/ImageDecoder.h"

namespace runtime {
namespace {

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

BitmapDataPtr decodeWithStb(const char* format, const uint8_t* bytes, size_t size, bool transparent) {
    if (size > static_cast<size_t>(INT32_MAX)) throw Error(std::string(format) + " image too large to decode");
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    // The declared size is checked before any pixel memory is taken.
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        throw Error(std::string("Corrupt ") + format + " image: " + stbi_failure_reason());
    }
    ImageDecoder::requireDecodableSize(format, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(bytes, length, &w, &h, &channels, 4));
    if (!rgba) throw Error(std::string("Corrupt ") + format + " image: " + stbi_failure_reason());
    auto bitmap = std::make_shared<BitmapData>(w, h, transparent, 0);
    uint32_t* out = bitmap->pixels();
    const stbi_uc* in = rgba.get();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i, in += 4) {
        const uint32_t argb = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        out[i] = transparent ? BitmapData::premultiply(argb) : (argb | 0xFF000000u);
    }
    return bitmap;
}

}  // namespace

BitmapDataPtr ImageDecoder::decode(const uint8_t* bytes, size_t size) {
    if (isPNG(bytes, size)) return decodeWithStb("PNG", bytes, size, true);
    if (isJPEG(bytes, size)) return decodeWithStb("JPEG", bytes, size, false);
    throw Error("Unknown image format: neither PNG nor JPEG (" + std::to_string(size) + " bytes)");
}

}  // namespace runtime
