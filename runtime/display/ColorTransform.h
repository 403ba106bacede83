#pragma once
// Per-channel colour change: channel' = channel * multiplier + offset, on
// unpremultiplied 0..255 values, clamped. Offsets run from -255 to 255.

#include <cstdint>

namespace runtime {

struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    // Applies `inner` first, then this one.
    void concat(const ColorTransform& inner);
    bool isIdentity() const;
    // True when only the alpha multiplier differs from identity.
    bool isAlphaOnly() const;
    // Transforms one premultiplied 0xAARRGGBB pixel.
    uint32_t apply(uint32_t premultiplied) const;
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace runtime
