/*
 * Stores pixels premultiplied in one row-major array and converts to and from straight alpha. The
 * constructor premultiplies its fill colour, while the pixel and rectangle writers store the value
 * they are given, so their callers pass premultiplied colours. Disposal sets the size to 0, after
 * which the bounds checks make reads return 0 and writes do nothing.
 */
#include "runtime/image/BitmapData.h"

#include <algorithm>
#include <atomic>

namespace runtime {
namespace {
std::atomic<uint64_t> gDisposeCount{0};
}

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : width_(std::max(0, width)), height_(std::max(0, height)), transparent_(transparent) {
    uint32_t fill = transparent ? premultiply(fillColor) : (fillColor | 0xFF000000u);
    pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // An opaque bitmap keeps alpha at 255 whatever the caller passes.
    pixels_[static_cast<size_t>(y) * width_ + x] = transparent_ ? argb : (argb | 0xFF000000u);
}

uint32_t BitmapData::getPixelUnmultiplied(int x, int y) const { return unpremultiply(getPixel32(x, y)); }

void BitmapData::fillRect(int x, int y, int w, int h, uint32_t argb) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    for (int row = y0; row < y1; ++row) {
        std::fill(pixels_.begin() + static_cast<size_t>(row) * width_ + x0,
                  pixels_.begin() + static_cast<size_t>(row) * width_ + x1, argb);
    }
}

void BitmapData::dispose() {
    if (disposed_) return;
    disposed_ = true;
    pixels_.clear();
    // clear() alone keeps the capacity, so the memory is given back here.
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    ++gDisposeCount;
}

uint64_t BitmapData::disposeCount() { return gDisposeCount.load(); }

// Adding 127 rounds to nearest: channel 200 at alpha 128 gives 25727 / 255 = 100.
uint32_t BitmapData::premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
}

uint32_t BitmapData::unpremultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    // Avoids dividing by zero; a fully transparent pixel has no colour left to recover.
    if (a == 0) return 0;
    // Rounding loses a little: 100 at alpha 128 returns as 199, not 200. The cap handles channels
    // larger than their alpha.
    auto div = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (div((argb >> 16) & 0xFF) << 16) | (div((argb >> 8) & 0xFF) << 8) | div(argb & 0xFF);
}

}  // namespace runtime
