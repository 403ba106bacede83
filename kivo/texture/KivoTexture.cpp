/*
 * Turns a rectangle in source pixels into a sub-texture: page pixels, logical size, texture
 * coordinates and, for nine-slice art, nine further textures. The constructor reads the page's
 * scale, density and pixel size, so the page must have set these before it adds textures. The
 * factories lead from text to display object to general source, each handing on to the next, and
 * end in a new page holding a single texture. The returned pointer keeps that page alive.
 */
#include "kivo/texture/KivoTexture.h"
#include "qob/Log.h"

#include <algorithm>
#include <cmath>

#include "kivo/KivoUtils.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/TextField.h"

namespace kivo {

namespace {
// Out-of-range values (a damaged record, a wrapped coordinate) saturate
// instead of overflowing the conversion.
int32_t truncToInt(double v) {
    // NaN is the one value unequal to itself; clamp would let it through to a conversion that is
    // undefined for it.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}
uint32_t truncToUint(double v) { return !(v > 0) ? 0 : static_cast<uint32_t>(std::min(v, 4294967295.0)); }
}  // namespace

KivoTexture::KivoTexture(KivoTexturePage* page, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         int32_t offsetX, int32_t offsetY, std::optional<Rectangle> sliceRect)
    : Page(page) {
    const double p = page->PixelScalar;
    const double d = page->SourcePixelDensity;
    PixelX = truncToInt(std::floor(x * p));
    PixelY = truncToInt(std::floor(y * p));
    // The far edge is rounded up and the near edge down, so partly covered pixels stay inside.
    // With x 3, width 5 and scale 0.5 the pixels run from 1 to 4, PixelWidth is 3, and at density
    // 1 Width becomes 6, not 5.
    PixelWidth = truncToInt(std::ceil((double(x) + width) * p) - PixelX);
    PixelHeight = truncToInt(std::ceil((double(y) + height) * p) - PixelY);
    Width = truncToUint(PixelWidth / p / d);
    Height = truncToUint(PixelHeight / p / d);
    OffsetX = truncToInt(offsetX / d);
    OffsetY = truncToInt(offsetY / d);
    MinU = double(PixelX) / page->PixelWidth;
    MinV = double(PixelY) / page->PixelHeight;
    MaxU = (double(PixelX) + PixelWidth) / page->PixelWidth;  // no int overflow for extreme scales
    MaxV = (double(PixelY) + PixelHeight) / page->PixelHeight;
    if (!sliceRect) return;
    const Rectangle s = *sliceRect;
    const uint32_t sx = truncToUint(s.x), sy = truncToUint(s.y), sw = truncToUint(s.width), sh = truncToUint(s.height);
    const uint32_t right = sx + sw, bottom = sy + sh;
    // Parts past the texture's edge are empty rather than wrapped.
    const uint32_t restW = width > right ? width - right : 0, restH = height > bottom ? height - bottom : 0;
    // Width 30 with a centre at 10 that is 12 wide gives columns of 10, 12 and 8. The slices get
    // no slice rectangle themselves, which ends the recursion.
    const uint32_t xs[3] = {x, x + sx, x + right}, ws[3] = {sx, sw, restW};
    const uint32_t ys[3] = {y, y + sy, y + bottom}, hs[3] = {sy, sh, restH};
    for (int i = 0; i < 9; ++i) {
        const int col = i % 3, row = i / 3;
        SliceTextures[static_cast<size_t>(i)] =
            page->adopt(std::make_unique<KivoTexture>(page, xs[col], ys[row], ws[col], hs[row]));
    }
    // place() takes a set SliceRect as the sign that all nine SliceTextures exist.
    SliceRect = Rectangle{std::floor(s.x / d), std::floor(s.y / d), std::floor(s.width / d), std::floor(s.height / d)};
}

KivoTexturePtr KivoTexture::fromAnything(const TextureSource& source, const Rectangle& bounds, bool transparent,
                                         double pixelDensity, int32_t offsetX, int32_t offsetY,
                                         std::optional<std::string> quality) {
    if (source.isNone()) {
        qob::Log::error("Tried to make texture from null source");
        return nullptr;
    }
    auto page = std::make_shared<KivoTexturePage>(source, bounds, transparent, pixelDensity);
    page->SourceQuality = quality.value_or(KivoUtils::DefaultRenderQuality);
    return page->add("texture", 0, 0, truncToUint(bounds.width), truncToUint(bounds.height),
                     truncToInt(bounds.left() + offsetX), truncToInt(bounds.top() + offsetY));
}

KivoTexturePtr KivoTexture::fromDisplayObject(const std::shared_ptr<runtime::DisplayObject>& obj,
                                              std::optional<Rectangle> bounds, double padding,
                                              std::optional<std::string> quality) {
    if (!obj) {
        qob::Log::error("Tried to make texture from null display object");
        return nullptr;
    }
    Rectangle area;
    if (bounds) {
        area = *bounds;
    } else {
        const runtime::Rectangle own = obj->getBounds(obj.get());
        area = {own.x, own.y, own.width, own.height};
    }
    // Padding 2 turns 0, 0, 100, 40 into -2, -2, 104, 44. fromAnything makes the corner the
    // texture's offset, so the content does not shift.
    area = {area.x - padding, area.y - padding, area.width + 2 * padding, area.height + 2 * padding};
    KivoTexturePtr texture = fromAnything(obj, area, true, 1, 0, 0, quality);
    if (texture) texture->Page->setPremultiplied(true);
    return texture;
}

KivoTexturePtr KivoTexture::fromText(const std::string& text, const runtime::TextFormat& format) {
    return fromDisplayObject(KivoUtils::textToDisplayObject(text, format));
}

}  // namespace kivo
