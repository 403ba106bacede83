/*
 * Encodes a bitmap to PNG bytes in memory: the pixels are first copied out as straight colour
 * bytes, then libpng's simplified API compresses that copy.
 */
#include "runtime/image/PngWriter.h"

#include <png.h>

namespace runtime {
namespace {

// Straight B, G, R, A bytes (libpng's BGRA format) of a premultiplied bitmap.
std::vector<uint8_t> straightBgra(const BitmapData& bitmap) {
    std::vector<uint8_t> out(static_cast<size_t>(bitmap.width()) * bitmap.height() * 4);
    const uint32_t* px = bitmap.pixels();
    for (size_t i = 0; i < out.size() / 4; ++i) {
        // A bitmap that is not transparent gets alpha 255 whatever its top byte holds. With p =
        // 0xFF112233 the bytes written are 33 22 11 FF on a machine of either byte order, since
        // shifts pick them.
        uint32_t p = bitmap.transparent() ? BitmapData::unpremultiply(px[i]) : (px[i] | 0xFF000000u);
        out[i * 4 + 0] = static_cast<uint8_t>(p);
        out[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(p >> 16);
        out[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> PngWriter::encode(const BitmapData& bitmap, std::string* error) {
    if (bitmap.width() <= 0 || bitmap.height() <= 0 || bitmap.disposed()) {
        if (error) *error = "cannot encode an empty bitmap";
        return {};
    }
    std::vector<uint8_t> pixels = straightBgra(bitmap);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    const png_int_32 stride = bitmap.width() * 4;
    // Given no memory, libpng only works out the size; the second call fills a buffer of that size
    // and sets size to the bytes written.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), stride, nullptr)) {
        if (error) *error = image.message;
        return {};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr)) {
        if (error) *error = image.message;
        return {};
    }
    out.resize(size);
    return out;
}

}  // namespace runtime
