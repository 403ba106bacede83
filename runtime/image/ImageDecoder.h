#pragma once
// Decoding of encoded images (PNG through libpng, JPEG through
// libjpeg-turbo) into premultiplied bitmaps, at once or on a worker thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/image/BitmapData.h"

namespace runtime {

class ImageDecoder {
public:
    // The largest picture decoded: a side of a GPU texture at most, and no
    // more than 256 MB of pixels. A few hundred bytes of PNG or JPEG can
    // declare a picture of gigabytes; such a size is refused before any
    // memory is taken for it.
    static constexpr uint32_t MaxSide = 16384;
    static constexpr uint64_t MaxPixels = 64ull * 1024 * 1024;

    // Decodes PNG or JPEG bytes. Raises runtime::Error with a message that
    // says what was wrong (unknown format, truncated data, corrupt stream,
    // a size beyond the limits above).
    static BitmapDataPtr decode(const uint8_t* bytes, size_t size);
    static BitmapDataPtr decode(const std::vector<uint8_t>& bytes) { return decode(bytes.data(), bytes.size()); }

    // Decodes on a worker thread; `done` runs on the main thread between
    // frames (NativeApp::post) with the bitmap, or with none and the error text.
    using Done = std::function<void(BitmapDataPtr bitmap, const std::string& error)>;
    static void decodeAsync(std::vector<uint8_t> bytes, Done done);

    static bool isPNG(const uint8_t* bytes, size_t size);
    static bool isJPEG(const uint8_t* bytes, size_t size);
    // Raises runtime::Error for a declared size beyond the limits above
    // ("<format> image too large: ..."); for the decoders of each backend.
    static void requireDecodableSize(const char* format, uint64_t width, uint64_t height);
};

}  // namespace runtime
