/*
 * Rasterizes display content into a bitmap once, at construction, and keeps the scaled corner
 * offset beside it. toDisplayObject later uses that offset and Scale for placement, without
 * drawing the content again.
 */
#include "qob/graphic/SpriteBitmapData.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Sprite.h"

namespace qob {

namespace {
// Keeps a hostile or broken bounds value from asking for a huge bitmap.
constexpr double MAX_SIDE = 8192;

// Rounds outward so that partly covered edge pixels fit: -2.3 to 4.1 gives 5 - (-3) = 8. An empty
// or non-finite span gives 1.
int side(double lo, double hi) {
    double n = std::ceil(hi) - std::floor(lo);
    if (!std::isfinite(n) || n < 1) return 1;
    return static_cast<int>(std::min(n, MAX_SIDE));
}
}  // namespace

SpriteBitmapData::SpriteBitmapData(runtime::DisplayObject& content, double scale, bool transparent) : Scale(scale) {
    runtime::Rectangle b = content.getBounds(&content);
    double s = scale;
    int w = side(b.x * s, b.right() * s);
    int h = side(b.y * s, b.bottom() * s);
    Bitmap = std::make_shared<runtime::BitmapData>(w, h, transparent, transparent ? 0x00000000 : 0xFF000000);
    CenterX = b.x * s;
    CenterY = b.y * s;
    // Moves the scaled corner to pixel 0: with b.x = -10 and s = 2, CenterX is -20 and x = -10
    // maps to -20 + 20 = 0.
    runtime::Matrix m(s, 0, 0, s, -CenterX, -CenterY);
    runtime::DisplayRasterizer::draw(*Bitmap, content, m, nullptr, true);
}

runtime::DisplayObjectPtr SpriteBitmapData::toDisplayObject(bool smooth, bool originalSize) const {
    auto bitmap = std::make_shared<runtime::Bitmap>(Bitmap, runtime::PixelSnapping::AUTO, smooth);
    if (CenterX == 0 && CenterY == 0) {
        bitmap->setScaleX(1 / Scale);
        bitmap->setScaleY(1 / Scale);
        return bitmap;
    }
    // The offset sits on the inner bitmap, so a caller can move the holder without losing it.
    auto holder = std::make_shared<runtime::Sprite>();
    if (originalSize) {
        bitmap->setX(CenterX / Scale);
        bitmap->setY(CenterY / Scale);
        bitmap->setScaleX(1 / Scale);
        bitmap->setScaleY(1 / Scale);
    } else {
        bitmap->setX(CenterX);
        bitmap->setY(CenterY);
    }
    holder->addChild(bitmap);
    return holder;
}

}  // namespace qob
