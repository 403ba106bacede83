/*
 * Combines colour transforms and applies them to single pixels. The identity and alpha-only tests
 * let a renderer choose a cheaper path than calling apply() on each pixel.
 */
#include "runtime/display/ColorTransform.h"

#include <algorithm>
#include <cmath>

#include "runtime/image/BitmapData.h"

namespace runtime {

void ColorTransform::concat(const ColorTransform& inner) {
    // The offsets come first because they need this transform's multipliers before those are
    // changed below. Outer x0.5 +10 over inner x2 +20 gives offset 10 + 0.5 * 20 = 20 and
    // multiplier 1.
    redOffset += redMultiplier * inner.redOffset;
    greenOffset += greenMultiplier * inner.greenOffset;
    blueOffset += blueMultiplier * inner.blueOffset;
    alphaOffset += alphaMultiplier * inner.alphaOffset;
    redMultiplier *= inner.redMultiplier;
    greenMultiplier *= inner.greenMultiplier;
    blueMultiplier *= inner.blueMultiplier;
    alphaMultiplier *= inner.alphaMultiplier;
}

bool ColorTransform::isIdentity() const { return isAlphaOnly() && alphaMultiplier == 1; }

bool ColorTransform::isAlphaOnly() const {
    return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && redOffset == 0 && greenOffset == 0 &&
           blueOffset == 0 && alphaOffset == 0;
}

uint32_t ColorTransform::apply(uint32_t premultiplied) const {
    uint32_t px = BitmapData::unpremultiply(premultiplied);
    auto channel = [](uint32_t v, double m, double o) {
        // Rounded, then clamped: 200 * 1.5 gives 300, which becomes 255.
        double r = std::round(v * m + o);
        return static_cast<uint32_t>(std::clamp(r, 0.0, 255.0));
    };
    uint32_t a = channel(px >> 24, alphaMultiplier, alphaOffset);
    uint32_t r = channel((px >> 16) & 0xFF, redMultiplier, redOffset);
    uint32_t g = channel((px >> 8) & 0xFF, greenMultiplier, greenOffset);
    uint32_t b = channel(px & 0xFF, blueMultiplier, blueOffset);
    return BitmapData::premultiply((a << 24) | (r << 16) | (g << 8) | b);
}

}  // namespace runtime
