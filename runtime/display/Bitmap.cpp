/*
 * Draws a bitmap's pixels as one node of the display tree, straight from the pixel memory without
 * copying it. The setters store the new value and then call invalidate, which drops cached
 * pictures and asks for a redraw. Bounds, hit tests and drawing treat absent or disposed data as
 * empty, so a node may outlast its pixels.
 */
#include "runtime/display/Bitmap.h"
#include "runtime/display/CairoDrawContext.h"

#include <cairo.h>

#include <cmath>

namespace runtime {

Bitmap::Bitmap(BitmapDataPtr data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {}

void Bitmap::setBitmapData(BitmapDataPtr data) {
    data_ = std::move(data);
    invalidate();
}

void Bitmap::setSmoothing(bool on) {
    smoothing_ = on;
    invalidate();
}

void Bitmap::setPixelSnapping(PixelSnapping s) {
    snapping_ = s;
    invalidate();
}

Rectangle Bitmap::localBounds(bool) const {
    if (!data_ || data_->disposed()) return {};
    return {0, 0, static_cast<double>(data_->width()), static_cast<double>(data_->height())};
}

// Tests the whole rectangle, so fully transparent pixels count as hits too.
bool Bitmap::hitTestLocal(double x, double y) const { return localBounds(false).contains(x, y); }

void Bitmap::renderContent(DrawContext& context, const RenderOptions& options) {
    cairo_t* cr = context.cairo;
    if (!data_ || data_->disposed() || data_->width() == 0 || data_->height() == 0) return;
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Rotation, skew and mirroring all fail this test: a mirrored xx of -1 differs from 1 by 2.
    // When AUTO passes it, an x0 of 10.4 becomes 10.
    bool unscaled = std::abs(m.xx - 1) < 1e-9 && std::abs(m.yy - 1) < 1e-9 && m.xy == 0 && m.yx == 0;
    // Snapping puts the bitmap's origin on a whole device pixel so it stays crisp.
    if (snapping_ == PixelSnapping::ALWAYS || (snapping_ == PixelSnapping::AUTO && unscaled)) {
        m.x0 = std::round(m.x0);
        m.y0 = std::round(m.y0);
        cairo_set_matrix(cr, &m);
    }
    // The surface borrows the pixels, so data_ has to keep them alive until the fill is done.
    const SurfacePtr s(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data_->pixels()),
                                            data_->transparent() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                            data_->width(), data_->height(), data_->width() * 4));
    cairo_set_source_surface(cr, s.get(), 0, 0);
    if (cairo_pattern_t* set = currentSource(cr))
        cairo_pattern_set_filter(set, smoothing_ && options.smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace runtime
