/*
 * Switches a button between its state displays as mouse events arrive, and forwards drawing,
 * bounds and hit tests to them. One listener, added to the button itself for four event types,
 * turns over, out, press and release into two flags and picks the state from these. Drawing and
 * bounds use the display that state selects, while hit tests use the separate hit display alone,
 * so a change of look does not move the area where the pointer counts.
 */
#include "runtime/display/SimpleButton.h"

#include <cairo.h>

#include "runtime/input/MouseEvent.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

SimpleButton::SimpleButton(DisplayObjectPtr up, DisplayObjectPtr over, DisplayObjectPtr down, DisplayObjectPtr hit)
    : up_(std::move(up)), over_(std::move(over)), down_(std::move(down)), hit_(std::move(hit)) {
    onPointer_ = makeListenerFor<MouseEvent>([this](MouseEvent& e) {
        if (!enabled) return;
        const std::string& t = e.type();
        // A press outlasts leaving only while the button is held: press, drag out, release outside
        // and return gives OVER, not DOWN.
        if (t == MouseEvent::MOUSE_OVER) pointerOver_ = true, pressed_ = pressed_ && e.buttonDown;
        else if (t == MouseEvent::MOUSE_OUT) pointerOver_ = false;
        else if (t == MouseEvent::MOUSE_DOWN) pressed_ = true;
        else if (t == MouseEvent::MOUSE_UP) pressed_ = false;
        setState(pointerOver_ ? (pressed_ ? State::DOWN : State::OVER) : State::UP);
    });
    for (const char* t : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP})
        addEventListener(t, onPointer_);
}

void SimpleButton::setState(State s) {
    if (s == state_) return;
    state_ = s;
    invalidate();
}

const DisplayObjectPtr& SimpleButton::shown() const {
    // A missing display falls back: DOWN without down_ shows over_, and without that up_, which
    // may be null.
    if (state_ == State::DOWN && down_) return down_;
    if (state_ != State::UP && over_) return over_;
    return up_;
}

void SimpleButton::setUpState(DisplayObjectPtr d) {
    up_ = std::move(d);
    invalidate();
}
void SimpleButton::setOverState(DisplayObjectPtr d) {
    over_ = std::move(d);
    invalidate();
}
void SimpleButton::setDownState(DisplayObjectPtr d) {
    down_ = std::move(d);
    invalidate();
}
void SimpleButton::setHitTestState(DisplayObjectPtr d) {
    hit_ = std::move(d);
    invalidate();
}

void SimpleButton::renderContent(DrawContext& context, const RenderOptions& options) {
    if (const auto& s = shown()) s->render(context, options);
}

Rectangle SimpleButton::localBounds(bool withStrokes) const {
    const auto& s = shown();
    if (!s) return {};
    return s->transformMatrix().transformRect(s->localBounds(withStrokes));
}

bool SimpleButton::hitTestLocal(double x, double y) const {
    if (!hit_) return false;
    Matrix inv = hit_->transformMatrix();
    // A hit display scaled to zero has no inverse, so no point can land on it.
    if (!inv.invert()) return false;
    Point l = inv.transformPoint({x, y});
    return hit_->hitTestLocal(l.x, l.y);
}

void SimpleButton::setStageInternal(Stage* stage) {
    DisplayObject::setStageInternal(stage);
    if (!stage) {
        pointerOver_ = pressed_ = false;
        state_ = State::UP;
    }
}

}  // namespace runtime
