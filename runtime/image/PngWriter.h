#pragma once
// PNG encoding of premultiplied bitmaps (libpng). The file holds straight
// (unpremultiplied) RGBA, or RGB for an opaque bitmap.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/image/BitmapData.h"

namespace runtime {

class PngWriter {
public:
    // The PNG bytes; empty (with the reason in `error`) if encoding fails.
    static std::vector<uint8_t> encode(const BitmapData& bitmap, std::string* error = nullptr);
    // Writes the PNG to `path`; false with the reason in `error` on failure.
    static bool write(const BitmapData& bitmap, const std::string& path, std::string* error = nullptr);
};

}  // namespace runtime
