// PNG encoding in the browser build, through stb_image_write.
#include <stb/stb_image_write.h>

#include "runtime/image/PngWriter.h"

namespace runtime {
namespace {

// stb hands over encoded bytes here; context is the out vector of encode, and the bytes are copied
// because stb keeps and frees its own buffer.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> PngWriter::encode(const BitmapData& bitmap, std::string* error) {
    // An empty result is the sign of failure, since error may be null; a disposed bitmap stops
    // here before its pixels are read.
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || bitmap.disposed()) {
        if (error) *error = "cannot encode an empty bitmap";
        return {};
    }
    // Straight R, G, B(, A) bytes, RGB for an opaque bitmap.
    const int channels = bitmap.transparent() ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(bitmap.width()) * bitmap.height() * channels);
    const uint32_t* px = bitmap.pixels();
    for (size_t i = 0, n = pixels.size() / channels; i < n; ++i) {
        // PNG stores colour not multiplied by alpha, so transparent bitmaps are converted back; an
        // opaque 0xFF102030 gives bytes 0x10, 0x20, 0x30.
        const uint32_t p = bitmap.transparent() ? BitmapData::unpremultiply(px[i]) : px[i];
        uint8_t* o = pixels.data() + i * channels;
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
        if (channels == 4) o[3] = static_cast<uint8_t>(p >> 24);
    }
    std::vector<uint8_t> out;
    // Rows are packed without padding, so the stride is 30 bytes for 10 opaque pixels.
    if (!stbi_write_png_to_func(appendBytes, &out, bitmap.width(), bitmap.height(), channels, pixels.data(),
                                bitmap.width() * channels)) {
        if (error) *error = "PNG encoding failed";
        return {};
    }
    return out;
}

}  // namespace runtime
