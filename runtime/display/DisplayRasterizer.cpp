/*
 * Renders display content or another bitmap directly into a bitmap's pixel memory through cairo.
 * Both draw overloads turn away unusable bitmaps with a log line, then go through begin, which
 * wraps the pixels and sets clip and matrix, and finish, which releases cairo and repairs the
 * alpha of opaque targets. Display content with a colour transform is first drawn into a temporary
 * group, so that the transform acts on the combined picture and not on each overlapping piece.
 */
#include "runtime/display/DisplayRasterizer.h"

#include <cairo.h>

#include "runtime/DebugOutput.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

namespace {

// The surface borrows the bitmap's pixels, so the bitmap must outlive it. Rows are tightly packed,
// four bytes per pixel.
SurfacePtr surfaceOf(BitmapData& b) {
    return SurfacePtr(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.pixels()),
                                                          b.transparent() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                          b.width(), b.height(), b.width() * 4));
}

// A cairo context on a bitmap's pixels; both freed however drawing ends.
struct Canvas {
    SurfacePtr surface;
    CairoPtr cairo;
};

// The clip is set before the matrix is applied, so it is measured in target pixels and does not
// move or scale with the content.
Canvas begin(BitmapData& target, const Matrix& m, const Rectangle* clip) {
    Canvas canvas{surfaceOf(target), nullptr};
    canvas.cairo.reset(cairo_create(canvas.surface.get()));
    cairo_t* cr = canvas.cairo.get();
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
    return canvas;
}

// The context goes first and the flush follows, so that all drawing has reached the pixels before
// they are touched directly. For an opaque target, 0x00FF0000 then becomes 0xFFFF0000.
void finish(BitmapData& target, Canvas& canvas) {
    canvas.cairo.reset();
    cairo_surface_flush(canvas.surface.get());
    canvas.surface.reset();
    if (!target.transparent()) {
        // RGB24 leaves the top byte undefined; opaque bitmaps keep it at 0xFF.
        uint32_t* p = target.pixels();
        for (size_t i = 0, n = target.byteSize() / 4; i < n; ++i) p[i] |= 0xFF000000u;
    }
}

}  // namespace

void DisplayRasterizer::applyQuality(DrawContext& context, StageQuality q) {
    cairo_t* cr = context.cairo;
    cairo_set_antialias(cr, q == StageQuality::LOW      ? CAIRO_ANTIALIAS_NONE
                            : q == StageQuality::MEDIUM ? CAIRO_ANTIALIAS_FAST
                            : q == StageQuality::HIGH   ? CAIRO_ANTIALIAS_GOOD
                                                        : CAIRO_ANTIALIAS_BEST);
}

// Works on the group's memory in place, so it must run between cairo_push_group and the matching
// pop. The flush has to come before the direct access and mark_dirty after it, or cairo could work
// with outdated pixels. A group that is not an image surface is left unchanged.
void DisplayRasterizer::transformGroup(DrawContext& context, const ColorTransform& ct) {
    cairo_t* cr = context.cairo;
    cairo_surface_t* s = cairo_get_group_target(cr);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) row[x] = ct.apply(row[x]);
    }
    cairo_surface_mark_dirty(s);
}

void DisplayRasterizer::draw(BitmapData& target, DisplayObject& source, const Matrix& matrix, const ColorTransform* ct,
                             bool smoothing, StageQuality quality, const Rectangle* clip) {
    if (target.disposed() || target.width() == 0 || target.height() == 0) {
        DebugOutput::write("Cannot draw into a disposed or empty bitmap");
        return;
    }
    Canvas canvas = begin(target, matrix, clip);
    cairo_t* cr = canvas.cairo.get();
    DrawContext context{cr};
    applyQuality(context, quality);
    RenderOptions options;
    options.smoothing = smoothing;
    options.quality = quality;
    const bool group = ct && !ct->isIdentity();
    if (group) cairo_push_group(cr);
    source.renderContent(context, options);
    if (group) {
        if (!ct->isAlphaOnly()) transformGroup(context, *ct);
        cairo_pop_group_to_source(cr);
        // An alpha-only transform needs no pass over the pixels: a multiplier of 0.5 paints the
        // group at 0.5, and 1.5 is limited to 1. Otherwise transformGroup has already applied the
        // alpha, and painting at 1.0 avoids applying it twice.
        cairo_paint_with_alpha(cr, ct->isAlphaOnly() ? std::clamp(ct->alphaMultiplier, 0.0, 1.0) : 1.0);
    }
    finish(target, canvas);
}

void DisplayRasterizer::draw(BitmapData& target, const BitmapData& source, const Matrix& matrix, bool smoothing,
                             const Rectangle* clip) {
    if (target.disposed() || source.disposed() || target.width() == 0 || source.width() == 0) {
        DebugOutput::write("Cannot draw a disposed or empty bitmap");
        return;
    }
    Canvas canvas = begin(target, matrix, clip);
    cairo_t* cr = canvas.cairo.get();
    // The cast is needed only to wrap the pixels; the surface serves as a paint source and is not
    // drawn on.
    const SurfacePtr src = surfaceOf(const_cast<BitmapData&>(source));
    cairo_set_source_surface(cr, src.get(), 0, 0);
    if (cairo_pattern_t* set = currentSource(cr))
        cairo_pattern_set_filter(set, smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, source.width(), source.height());
    cairo_fill(cr);
    finish(target, canvas);
}

}  // namespace runtime
