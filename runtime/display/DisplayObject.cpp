// DisplayObject: transform properties, coordinate spaces and bounds, the
// render step (colour transform groups and the bitmap cache), invalidation.

#include "runtime/display/DisplayObject.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

DisplayObject::DisplayObject() = default;

// cache_ is a plain cairo pointer owned by this node, so it has to be released here.
DisplayObject::~DisplayObject() { dropCache(); }

// ---- transform --------------------------------------------------------------

void DisplayObject::recompose() {
    // Scale is applied before rotation. With rotation 90 and scaleX 2, a is about 0 and b is 2, so
    // the local x axis points down the screen. The translation is left alone, but a skew set
    // through setTransformMatrix() is replaced.
    double r = rotation_ * M_PI / 180;
    double cs = std::cos(r), sn = std::sin(r);
    matrix_.a = cs * scaleX_;
    matrix_.b = sn * scaleX_;
    matrix_.c = -sn * scaleY_;
    matrix_.d = cs * scaleY_;
    invalidate();
}

void DisplayObject::setX(double v) {
    matrix_.tx = v;
    invalidate();
}

void DisplayObject::setY(double v) {
    matrix_.ty = v;
    invalidate();
}

void DisplayObject::setScaleX(double v) {
    scaleX_ = v;
    recompose();
}

void DisplayObject::setScaleY(double v) {
    scaleY_ = v;
    recompose();
}

void DisplayObject::setRotation(double degrees) {
    if (!std::isfinite(degrees)) return;
    // fmod keeps the sign, so one correction is enough: 270 becomes -90, -270 becomes 90 and 540
    // becomes 180.
    double r = std::fmod(degrees, 360);
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    rotation_ = r;
    recompose();
}

double DisplayObject::width() const { return matrix_.transformRect(localBounds(true)).width; }
double DisplayObject::height() const { return matrix_.transformRect(localBounds(true)).height; }

void DisplayObject::setWidth(double v) {
    double w = localBounds(true).width;
    // An object without width cannot be scaled to one, so the call is ignored instead of dividing
    // by zero. A local width of 50 set to 100 gives scaleX 2.
    if (w > 0) setScaleX(v / w);
}

void DisplayObject::setHeight(double v) {
    double h = localBounds(true).height;
    if (h > 0) setScaleY(v / h);
}

void DisplayObject::setAlpha(double v) {
    // NaN and infinity fall back to opaque. Finite values are stored as given, and render() clamps
    // them when it draws.
    colorTransform_.alphaMultiplier = std::isfinite(v) ? v : 1;
    invalidate();
}

void DisplayObject::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    invalidate();
}

void DisplayObject::setTransformMatrix(const Matrix& m) {
    matrix_ = m;
    // The lengths of the two axes give the scales, but lose their sign. A mirrored matrix has a
    // negative determinant, and the mirroring is put on scaleY: a = -1, d = 1 becomes rotation 180
    // with scaleY -1, from which recompose() builds the same matrix again.
    scaleX_ = std::hypot(m.a, m.b);
    scaleY_ = std::hypot(m.c, m.d);
    if (m.a * m.d - m.b * m.c < 0) scaleY_ = -scaleY_;
    rotation_ = std::atan2(m.b, m.a) * 180 / M_PI;
    invalidate();
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = matrix_;
    // Goes outward from the node, so each parent's transform is applied after those of its
    // descendants.
    for (const DisplayObject* p = parent_; p; p = p->parent_) m.concat(p->matrix_);
    return m;
}

void DisplayObject::setColorTransform(const ColorTransform& ct) {
    colorTransform_ = ct;
    invalidate();
}

void DisplayObject::setCacheAsBitmap(bool on) {
    cacheAsBitmap_ = on;
    if (!on) dropCache();
    invalidate();
}

void DisplayObject::setCacheAsBitmapMatrix(std::optional<Matrix> m) {
    cacheMatrix_ = std::move(m);
    invalidate();
}

DisplayObject* DisplayObject::root() {
    DisplayObject* r = this;
    while (r->parent_) r = r->parent_;
    return r;
}

// ---- spaces, bounds, hits ---------------------------------------------------

Point DisplayObject::localToGlobal(const Point& p) const { return concatenatedMatrix().transformPoint(p); }

Point DisplayObject::globalToLocal(const Point& p) const {
    Matrix m = concatenatedMatrix();
    // A node or ancestor scaled to zero has no inverse. NaN marks this, and the hit tests check x
    // for it before using the point.
    if (!m.invert()) return {NAN, NAN};
    return m.transformPoint(p);
}

Rectangle DisplayObject::boundsIn(const DisplayObject* target, bool withStrokes) const {
    Rectangle local = localBounds(withStrokes);
    if (!target) target = this;
    if (target == this) return local;
    Matrix m = concatenatedMatrix();
    Matrix back = target->concatenatedMatrix();
    if (!back.invert()) return {};
    // The way leads from this node up to the root and, through the inverse, back down into the
    // target's space.
    m.concat(back);
    // An object without extent still has a place, so its origin is returned with zero size.
    if (local.isEmpty()) {
        Point o = m.transformPoint({0, 0});
        return {o.x, o.y, 0, 0};
    }
    return m.transformRect(local);
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const { return boundsIn(targetSpace, true); }
Rectangle DisplayObject::getRect(const DisplayObject* targetSpace) const { return boundsIn(targetSpace, false); }

bool DisplayObject::hitTestPoint(double sx, double sy, bool shapeFlag) const {
    Point l = globalToLocal({sx, sy});
    if (std::isnan(l.x)) return false;
    if (shapeFlag) return hitTestLocal(l.x, l.y);
    // Bounds test in the root's space, as drawn.
    const DisplayObject* r = this;
    while (r->parent_) r = r->parent_;
    Rectangle b = boundsIn(r, true);
    // All four edges count as inside.
    return sx >= b.x && sx <= b.right() && sy >= b.y && sy <= b.bottom();
}

DisplayObject* DisplayObject::findMouseTarget(double sx, double sy, bool& hit) {
    hit = false;
    if (!visible_) return nullptr;
    Point l = globalToLocal({sx, sy});
    if (std::isnan(l.x)) return nullptr;
    hit = hitTestLocal(l.x, l.y);
    // hit stays true even if this node may not be the target, which lets the container above take
    // the event.
    return hit && interactive() && mouseEnabled_ ? this : nullptr;
}

// ---- rendering --------------------------------------------------------------

void DisplayObject::dropCache() {
    if (cache_) cairo_surface_destroy(cache_);
    cache_ = nullptr;
    cacheValid_ = false;
}

void DisplayObject::invalidate() {
    // A cached ancestor's picture contains this node, so it is out of date too. Only the flags are
    // cleared; the surfaces stay, to be reused if their size still fits.
    for (DisplayObject* o = this; o; o = o->parent_) o->cacheValid_ = false;
    if (stage_) stage_->markDirty();
}

static Matrix ctmOf(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void DisplayObject::renderCached(DrawContext& context, const RenderOptions& options) {
    cairo_t* cr = context.cairo;
    // Without a cache matrix the picture is made for the current device transform, so moving,
    // scaling or rotating the node on screen redraws it. With one, the picture does not depend on
    // the place on screen and lasts until invalidate().
    const Matrix device = cacheMatrix_ ? *cacheMatrix_ : ctmOf(cr);
    if (!cacheValid_ || (!cacheMatrix_ && !(device == cacheDeviceMatrix_)) || !cache_) {
        Rectangle b = device.transformRect(localBounds(true));
        // Grown to whole pixels plus one on each side. Bounds from 10.3 to 20.6 give x0 = 9 and a
        // right edge of 22, so w = 13.
        double x0 = std::floor(b.x) - 1, y0 = std::floor(b.y) - 1;
        double w = std::ceil(b.right()) + 1 - x0, h = std::ceil(b.bottom()) + 1 - y0;
        // With nothing to rasterise, or a picture over 8192 pixels on a side, the content is drawn
        // directly and no cache is kept.
        if (b.isEmpty() || w > 8192 || h > 8192) {
            dropCache();
            renderContent(context, options);
            return;
        }
        if (!cache_ || cairo_image_surface_get_width(cache_) != w || cairo_image_surface_get_height(cache_) != h) {
            if (cache_) cairo_surface_destroy(cache_);
            cache_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
        }
        const CairoPtr owned(cairo_create(cache_));
        cairo_t* c = owned.get();
        // A reused surface still holds the old picture, so it is emptied before drawing.
        cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        // cairo applies the later call to points first: content goes through the device matrix and
        // is then shifted, so that x0, y0 lands on the surface's first pixel.
        cairo_translate(c, -x0, -y0);
        cairo_matrix_t dm{device.a, device.b, device.c, device.d, device.tx, device.ty};
        cairo_transform(c, &dm);
        DrawContext cacheContext{c};
        renderContent(cacheContext, options);
        cacheOriginX_ = x0;
        cacheOriginY_ = y0;
        cacheDeviceMatrix_ = device;
        cacheValid_ = true;
    }
    cairo_save(cr);
    if (cacheMatrix_) {
        // Undoes the cache matrix, leaving the node's current transform in effect. A picture
        // cached at scale 2 is painted at half its size.
        Matrix inv = *cacheMatrix_;
        if (inv.invert()) {
            cairo_matrix_t im{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
            cairo_transform(cr, &im);
        }
    } else {
        // The picture is already in device pixels, so it must not be transformed a second time.
        cairo_identity_matrix(cr);
    }
    cairo_set_source_surface(cr, cache_, cacheOriginX_, cacheOriginY_);
    cairo_paint(cr);
    cairo_restore(cr);
}

void DisplayObject::render(DrawContext& context, const RenderOptions& options) {
    cairo_t* cr = context.cairo;
    if (!visible_) return;
    const ColorTransform& ct = colorTransform_;
    // Only valid for alpha-only transforms: with an alpha offset, a multiplier of zero can still
    // leave the node visible.
    if (ct.isAlphaOnly() && ct.alphaMultiplier <= 0) return;
    cairo_save(cr);
    cairo_matrix_t m{matrix_.a, matrix_.b, matrix_.c, matrix_.d, matrix_.tx, matrix_.ty};
    cairo_transform(cr, &m);
    // The node is drawn into a temporary group so that the colour change acts on the finished
    // picture, not separately on overlapping parts.
    const bool group = !ct.isIdentity();
    if (group) {
        // The group only covers the node, so colour work stays proportional to its size.
        Rectangle b = localBounds(true);
        if (b.isEmpty()) {
            cairo_restore(cr);
            return;
        }
        cairo_rectangle(cr, b.x - 1, b.y - 1, b.width + 2, b.height + 2);
        cairo_clip(cr);
        cairo_push_group(cr);
    }
    if (cacheAsBitmap_) renderCached(context, options);
    else renderContent(context, options);
    if (group) {
        if (!ct.isAlphaOnly()) {
            cairo_surface_t* s = cairo_get_group_target(cr);
            if (cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) {
                // cairo needs the flush before its pixels are touched directly and the dirty mark
                // afterwards, or it may work with stale contents.
                cairo_surface_flush(s);
                unsigned char* data = cairo_image_surface_get_data(s);
                int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
                int stride = cairo_image_surface_get_stride(s);
                for (int yy = 0; yy < h; ++yy) {
                    // Rows are found by the stride, which can be larger than the width in bytes.
                    auto* row = reinterpret_cast<uint32_t*>(data + yy * stride);
                    for (int xx = 0; xx < w; ++xx) row[xx] = ct.apply(row[xx]);
                }
                cairo_surface_mark_dirty(s);
            }
        }
        cairo_pop_group_to_source(cr);
        // In the per-pixel case apply() has already included the alpha, so painting with it again
        // would count it twice.
        cairo_paint_with_alpha(cr, ct.isAlphaOnly() ? std::clamp(ct.alphaMultiplier, 0.0, 1.0) : 1.0);
    }
    cairo_restore(cr);
}

// ---- tree -------------------------------------------------------------------

EventDispatcher* DisplayObject::eventParent() const { return parent_; }

// Sets only the link. The container has to keep its child list in step and send the events.
void DisplayObject::setParentInternal(DisplayObjectContainer* parent) { parent_ = parent; }

void DisplayObject::setStageInternal(Stage* stage) {
    if (stage == stage_) return;
    if (!stage) {
        // Sent while stage_ is still set, so listeners can reach the stage they are leaving.
        // ADDED_TO_STAGE is likewise sent only once stage_ is set.
        Event e(REMOVED_FROM_STAGE);
        dispatchEvent(e);
        if (stage_) stage_->forget(this);
    }
    stage_ = stage;
    if (stage) {
        Event e(ADDED_TO_STAGE);
        dispatchEvent(e);
        stage->markDirty();
    }
}

}  // namespace runtime
