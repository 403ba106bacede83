// Stage: construction and the app hookup (top), focus, pointer and key
// routing, then redrawing and compositing.

#include "runtime/display/Stage.h"
#include "runtime/display/CairoDrawContext.h"

#include <cairo.h>

#include <algorithm>

#include "runtime/NativeApp.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/FocusEvent.h"
#include "runtime/display/TextField.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"

namespace runtime {

// The stage is made on the first call and kept for later ones. Its constructor hooks into the
// app's events and render passes, so an app that never calls this has no display list work in its
// frames.
Stage& NativeApp::stage() {
    if (!stage_) stage_ = std::make_shared<Stage>(this);
    return *stage_;
}

Stage::Stage(NativeApp* app) : app_(app) {
    // The stage counts as being on itself. handleMouse uses it as the target when nothing is under
    // the pointer, then requires target->stage() to equal this.
    DisplayObject::setStageInternal(this);
    // Without an app nothing drives the stage: the owner calls setSize, handleMouse, handleKey and
    // composite directly.
    if (!app_) {
        width_ = 1024;
        height_ = 768;
        return;
    }
    width_ = app_->stageWidth();
    height_ = app_->stageHeight();
    auto mouse = makeListenerFor<MouseEvent>([this](MouseEvent& e) { handleMouse(e); });
    auto key = makeListenerFor<KeyboardEvent>([this](KeyboardEvent& e) { handleKey(e); });
    auto resize = makeListener([this](Event&) { setSize(app_->stageWidth(), app_->stageHeight()); });
    for (const char* t : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_WHEEL,
                          MouseEvent::DOUBLE_CLICK})
        app_->addEventListener(t, mouse);
    app_->addEventListener(KeyboardEvent::KEY_DOWN, key);
    app_->addEventListener(KeyboardEvent::KEY_UP, key);
    app_->addEventListener(NativeApp::RESIZE, resize);
    appListeners_ = {mouse, key, resize};
    app_->addRenderPass(RENDER_ORDER, [this] { composite(); });
}

Stage::~Stage() {
    // The surface points into the pixels of frame_, so it goes here, before the members are
    // destroyed.
    if (surface_) cairo_surface_destroy(surface_);
}

void Stage::setSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // The bitmap is not resized here. ensureFrame does that at the next redraw, so several resizes
    // between two frames cost one allocation.
    dirty_ = true;
    Event e(RESIZE);
    dispatchEvent(e);
}

void Stage::setQuality(StageQuality q) {
    quality_ = q;
    dirty_ = true;
}

DisplayObject* Stage::findMouseTarget(double sx, double sy, bool& hit) {
    return DisplayObjectContainer::findMouseTarget(sx, sy, hit);
}

// ---- focus ----------------------------------------------------------------------

void Stage::setFocus(DisplayObject* obj) {
    // An object that is not on this stage turns the call into a clear: the current focus is lost,
    // not kept.
    if (obj && obj->stage() != this) obj = nullptr;
    if (obj == focus_) return;
    DisplayObject* old = focus_;
    // Stored before any event goes out, so listeners that read focus() or call setFocus again work
    // with the new state.
    focus_ = obj;
    if (old) {
        FocusEvent out(FocusEvent::FOCUS_OUT, obj);
        old->dispatchEvent(out);
        old->invalidate();
    }
    // A FOCUS_OUT listener may have moved the focus elsewhere; obj then gets no FOCUS_IN.
    if (obj && focus_ == obj) {
        FocusEvent in(FocusEvent::FOCUS_IN, old);
        obj->dispatchEvent(in);
        obj->invalidate();
    }
}

void Stage::forget(DisplayObject* obj) {
    // Walks up the parents, so removing a container also drops references to its descendants. This
    // needs the parent links below obj to be still in place. A null reference is never inside.
    auto inside = [obj](DisplayObject* o) {
        for (; o; o = o->parent())
            if (o == obj) return true;
        return false;
    };
    // Focus is dropped through setFocus, so the object still gets FOCUS_OUT; hover and press are
    // cleared without events.
    if (inside(focus_)) setFocus(nullptr);
    if (inside(hover_)) hover_ = nullptr;
    if (inside(pressed_)) pressed_ = nullptr;
}

// ---- pointer and keys --------------------------------------------------------------

void Stage::sendMouse(DisplayObject* target, const char* type, const MouseEvent& from, bool bubbles) {
    MouseEvent e(type, bubbles, from.stageX, from.stageY);
    e.buttonDown = from.buttonDown;
    e.shiftKey = from.shiftKey;
    e.ctrlKey = from.ctrlKey;
    e.altKey = from.altKey;
    e.delta = from.delta;
    Point l = target->globalToLocal({from.stageX, from.stageY});
    e.localX = l.x;
    e.localY = l.y;
    target->dispatchEvent(e);
}

// MOUSE_OUT / MOUSE_OVER go to the old and new target and bubble; ROLL_OUT and
// ROLL_OVER go, without bubbling, to each object the pointer left or entered.
void Stage::updateHover(DisplayObject* target, const MouseEvent& from) {
    if (target == hover_) return;
    oldChain_.clear();
    newChain_.clear();
    // Both chains run from the innermost object up to the root. Moving from A to B inside one box,
    // A gets MOUSE_OUT and ROLL_OUT, B gets MOUSE_OVER and ROLL_OVER, and the box, being in both
    // chains, gets no roll event.
    for (DisplayObject* o = hover_; o; o = o->parent()) oldChain_.push_back(o);
    for (DisplayObject* o = target; o; o = o->parent()) newChain_.push_back(o);
    auto in = [](const std::vector<DisplayObject*>& v, DisplayObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    DisplayObject* old = hover_;
    hover_ = target;
    if (old) {
        sendMouse(old, MouseEvent::MOUSE_OUT, from);
        for (DisplayObject* o : oldChain_)
            if (!in(newChain_, o)) sendMouse(o, MouseEvent::ROLL_OUT, from, false);
    }
    if (target) {
        sendMouse(target, MouseEvent::MOUSE_OVER, from);
        // Runs backwards so that outer objects are entered before inner ones; a chain of 3 visits
        // 2, 1, 0.
        for (size_t i = newChain_.size(); i-- > 0;)
            if (!in(oldChain_, newChain_[i])) sendMouse(newChain_[i], MouseEvent::ROLL_OVER, from, false);
    }
}

void Stage::handleMouse(const MouseEvent& e) {
    bool hit = false;
    DisplayObject* target = findMouseTarget(e.stageX, e.stageY, hit);
    if (!target) target = this;
    updateHover(target, e);
    // Listeners of the hover events may have taken the target off the stage.
    if (target->stage() != this) return;
    const std::string& t = e.type();
    if (t == MouseEvent::MOUSE_MOVE) {
        sendMouse(target, MouseEvent::MOUSE_MOVE, e);
    } else if (t == MouseEvent::MOUSE_DOWN) {
        pressed_ = target;
        if (auto* tf = dynamic_cast<TextField*>(target);
            tf && (tf->type() == TextFieldType::INPUT || tf->selectable())) {
            // Focus and caret are set before MOUSE_DOWN is sent, so its listeners see them in
            // place. Pressing other objects leaves the focus alone.
            setFocus(tf);
            Point l = tf->globalToLocal({e.stageX, e.stageY});
            tf->placeCaretAt(l.x, l.y);
        }
        sendMouse(target, MouseEvent::MOUSE_DOWN, e);
    } else if (t == MouseEvent::MOUSE_UP) {
        // Cleared before dispatch, so each press yields at most one CLICK. Pressing A and
        // releasing over B gives none, nor does a target that a MOUSE_UP listener took off the
        // stage.
        DisplayObject* pressed = pressed_;
        pressed_ = nullptr;
        sendMouse(target, MouseEvent::MOUSE_UP, e);
        if (pressed == target && target->stage() == this) sendMouse(target, MouseEvent::CLICK, e);
    } else if (t == MouseEvent::MOUSE_WHEEL) {
        sendMouse(target, MouseEvent::MOUSE_WHEEL, e);
    } else if (t == MouseEvent::DOUBLE_CLICK) {
        if (target->doubleClickEnabled()) sendMouse(target, MouseEvent::DOUBLE_CLICK, e);
    }
}

void Stage::handleKey(const KeyboardEvent& in) {
    DisplayObject* target = focus_ ? focus_ : this;
    KeyboardEvent e(in.type(), in.charCode, in.keyCode);
    e.shiftKey = in.shiftKey;
    e.ctrlKey = in.ctrlKey;
    e.altKey = in.altKey;
    target->dispatchEvent(e);
    // The field applies the key whatever the listeners did with its propagation.
    if (auto* tf = dynamic_cast<TextField*>(focus_); tf && tf == target && tf->stage() == this) tf->applyKey(e);
}

// ---- drawing ----------------------------------------------------------------------

void Stage::ensureFrame() {
    // A zero-sized stage still gets a 1 by 1 bitmap.
    int w = std::max(1, width_), h = std::max(1, height_);
    if (frame_ && frame_->width() == w && frame_->height() == h) return;
    // The old surface must go before frame_ is replaced, since it refers to that bitmap's memory.
    if (surface_) cairo_surface_destroy(surface_);
    frame_ = std::make_unique<BitmapData>(w, h, true, 0);
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame_->pixels()),
                                                   CAIRO_FORMAT_ARGB32, w, h, w * 4);
    dirty_ = true;
}

bool Stage::renderIfDirty() {
    // Comes before the dirty test because a new, empty bitmap sets dirty_.
    ensureFrame();
    if (!dirty_) return false;
    // Cleared before drawing, so a markDirty call made while rendering survives and causes another
    // redraw.
    dirty_ = false;
    const CairoPtr owned(cairo_create(surface_));
    cairo_t* cr = owned.get();
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    DrawContext context{cr};
    DisplayRasterizer::applyQuality(context, quality_);
    RenderOptions options;
    options.quality = quality_;
    renderContent(context, options);
    // Completes pending cairo drawing before isBlank and the upload read the pixels directly.
    cairo_surface_flush(surface_);
    ++redraws_;
    uploaded_ = false;
    blank_ = isBlank(*frame_);
    return true;
}

// Premultiplied: a pixel adds nothing to the window exactly when all its
// bytes are zero. Looked at once per redraw, not per frame.
bool Stage::isBlank(const BitmapData& frame) {
    const uint32_t* p = frame.pixels();
    const size_t n = static_cast<size_t>(frame.width()) * frame.height();
    uint32_t any = 0;
    size_t i = 0;
    // Tests eight pixels at a time and stops at the first block with content. With 20 pixels, two
    // blocks cover 16 and the loop below takes the last 4.
    for (; i + 8 <= n; i += 8) {
        any |= p[i] | p[i + 1] | p[i + 2] | p[i + 3] | p[i + 4] | p[i + 5] | p[i + 6] | p[i + 7];
        if (any) return false;
    }
    for (; i < n; ++i) any |= p[i];
    return any == 0;
}

void Stage::composite() {
    if (numChildren() == 0) return;  // an empty display list adds nothing to the frame
    renderIfDirty();
    if (blank_) return;  // nor does one whose content is all transparent
    // An unchanged picture is uploaded once and reused. If the upload returns false, the flag
    // stays down and the next composite that gets this far tries again.
    if (!uploaded_ || !overlay_.holdsPicture()) uploaded_ = overlay_.upload(*frame_);
    overlay_.draw(app_ ? app_->stageWidth() : width_, app_ ? app_->stageHeight() : height_);
    ++composites_;
}

}  // namespace runtime
