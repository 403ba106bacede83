#pragma once
// A 32-bit bitmap with premultiplied alpha. A pixel is 0xAARRGGBB in a
// uint32_t, so in memory (little-endian) the bytes run B, G, R, A: the raw
// BGRA layout of GPU uploads and of cairo's ARGB32 surfaces.

#include <cstdint>
#include <memory>
#include <vector>

namespace runtime {

class BitmapData {
public:
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    // Row-major pixels, `width()` per row (the stride is width * 4 bytes).
    uint32_t* pixels() { return pixels_.data(); }
    const uint32_t* pixels() const { return pixels_.data(); }
    size_t byteSize() const { return pixels_.size() * 4; }

    // Premultiplied 0xAARRGGBB; out-of-range positions read 0 and ignore writes.
    uint32_t getPixel32(int x, int y) const;
    void setPixel32(int x, int y, uint32_t argb);
    // Unpremultiplied colour, as image editors show it.
    uint32_t getPixelUnmultiplied(int x, int y) const;
    void fillRect(int x, int y, int w, int h, uint32_t argb);

    // Frees the pixels; the size reads 0 afterwards. Counted, so tests can
    // check that every bitmap the engine made is released exactly once.
    void dispose();
    bool disposed() const { return disposed_; }
    static uint64_t disposeCount();

    static uint32_t premultiply(uint32_t argb);
    static uint32_t unpremultiply(uint32_t argb);

private:
    int width_;
    int height_;
    bool transparent_;
    bool disposed_ = false;
    std::vector<uint32_t> pixels_;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace runtime
