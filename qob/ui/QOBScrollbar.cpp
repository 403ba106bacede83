/*
 * Turns presses on arrows, track and thumb into a position between MinRange and MaxRange, and
 * shows that position by placing the thumb. redraw() builds the parts from the style sheet and
 * measures the thumb's travel, which placeThumb() and the drag code use to convert between
 * positions and pixels. Arrow steps, paging and drag moves go through setPos(), which clamps,
 * moves the thumb and sends SCROLLED. While the track or thumb is held the bar also listens on the
 * stage, so moves and the release are heard outside it; onRelease() ends both kinds of hold.
 */
#include "qob/ui/QOBScrollbar.h"

#include <algorithm>
#include <cmath>

#include "qob/ui/StyleManager.h"
#include "qob/ui/StyleValue.h"
#include "qob/ui/UIEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"

namespace qob {

int32_t QOBScrollbar::DragMargin = 80;
// These two time the track's paging; the arrows are buttons and repeat by QOBButton's own values.
int32_t QOBScrollbar::RepeatDelay = 500;
int32_t QOBScrollbar::RepeatRate = 100;

namespace {
constexpr int kCapturePriority = 1000000;
}

// Any type other than VERTICAL is laid out as horizontal, since vertical() tests for that one
// value.
QOBScrollbar::QOBScrollbar(int32_t length, int32_t type, const Value& style)
    : Type(type > 1 ? HORIZONTAL : type), Length(length), Repeater([this] { pageTowards(LastPointerAlong); }) {
    using runtime::MouseEvent;
    buttonMode = false;
    useHandCursor = false;
    press_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onPress(e); });
    move_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onMove(e); });
    release_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onRelease(&e); });
    leave_ = runtime::makeListener([this](runtime::Event&) { Repeater.pause(); });
    enter_ = runtime::makeListener([this](runtime::Event&) { Repeater.resume(); });
    // Leaving the stage during a drag ends the drag, so its DONESCROLLING is still sent. There is
    // no pointer event to stop, hence the null.
    removed_ = runtime::makeListener([this](runtime::Event& e) {
        if (e.target() == this) onRelease(nullptr);
    });
    // The stage hears presses and moves below it in its capture phase, and
    // those on its bare self (nothing under the pointer) at the target.
    stageMove_ = move_;
    stageRelease_ = release_;
    // A non-capture stage listener also hears events bubbling up from below; the phase test skips
    // those, which the capture listener has already had.
    stageMoveAtStage_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) {
        if (e.eventPhase() == runtime::EventPhase::AT_TARGET) onMove(e);
    });
    stageReleaseAtStage_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) {
        if (e.eventPhase() == runtime::EventPhase::AT_TARGET) onRelease(&e);
    });
    addEventListener(MouseEvent::MOUSE_MOVE, move_, false, 0, true);
    addEventListener(MouseEvent::MOUSE_DOWN, press_, false, 0, true);
    addEventListener(MouseEvent::MOUSE_UP, release_, false, 0, true);
    addEventListener(MouseEvent::ROLL_OUT, leave_, false, 0, true);
    addEventListener(MouseEvent::ROLL_OVER, enter_, false, 0, true);
    addEventListener(DisplayObject::REMOVED_FROM_STAGE, removed_, false, 0, true);

    lessStep_ = runtime::makeListener([this](runtime::Event&) { setPos(Pos - ArrowIncrement); });
    moreStep_ = runtime::makeListener([this](runtime::Event&) { setPos(Pos + ArrowIncrement); });
    thumbPress_ = runtime::makeListenerFor<MouseEvent>([this](MouseEvent& e) { onThumbPress(e); });
    thumbRelease_ = release_;
    Style = StyleManager::getStylesheet(style);
    redraw();
}

// The stage listeners capture this and must be gone before the bar is.
QOBScrollbar::~QOBScrollbar() { endCapture(); }

void QOBScrollbar::setRange(double minRange, double maxRange) {
    // Written as a negation so that a NaN bound is refused as well. Pos is not clamped to the new
    // range here, so a caller that shrinks the range should follow with setPos, as the log does.
    if (!(minRange <= maxRange)) return;
    MinRange = minRange;
    MaxRange = maxRange;
    placeThumb();
}

void QOBScrollbar::setPos(double pos) {
    // NaN would pass through clamp unchanged, so it becomes MinRange. SCROLLED is sent even when
    // the position stays the same, so a listener that calls setPos again needs a guard against
    // recursion.
    Pos = std::isnan(pos) ? MinRange : std::clamp(pos, MinRange, MaxRange);
    placeThumb();
    sendScrollEvent(UIEvent::SCROLLED);
}

void QOBScrollbar::setLength(int32_t length) {
    Length = length;
    redraw();
}

void QOBScrollbar::sendScrollEvent(const char* type) {
    UIEvent e(type, this);
    dispatchEvent(e);
}

// Returns null when the sheet names no such part, and redraw() then leaves it out. The two sizes
// are written only when a part is made, so they must not be read after a null result.
std::shared_ptr<QOBButton> QOBScrollbar::makePart(const char* name, int32_t& along, int32_t& across,
                                                  int32_t defAcross) {
    Value selector = StyleValue::get(Style, name, Value());
    if (selector.isNullish()) return nullptr;
    DictPtr sheet = StyleManager::getStylesheet(selector);
    if (!sheet) return nullptr;
    along = StyleValue::pixels(sheet, vertical() ? "height" : "width", 16);
    across = StyleValue::pixels(sheet, vertical() ? "width" : "height", defAcross);
    const int32_t w = vertical() ? across : along, h = vertical() ? along : across;
    return std::make_shared<QOBButton>(w, h, std::nullopt, nullptr, Value(sheet));
}

void QOBScrollbar::redraw() {
    removeChildren();
    graphics().clear();
    LessArrow = MoreArrow = Thumb = nullptr;
    Width = StyleValue::pixels(Style, "width", 16);
    const double boxW = vertical() ? Width : Length, boxH = vertical() ? Length : Width;
    if (auto image = StyleValue::bitmap(StyleValue::get(Style, "bgimage", Value()))) {
        graphics().beginBitmapFill(image, runtime::Matrix(), true, false);
        graphics().drawRect(0, 0, boxW, boxH);
        graphics().endFill();
    }
    graphics().beginFill(StyleValue::color(Style, "bgcolor", 0xA0A0FF) & 0xFFFFFF,
                         StyleValue::number(Style, "bgalpha", 0));
    graphics().drawRect(0, 0, boxW, boxH);
    graphics().endFill();

    // PixelMax is the distance the thumb's leading edge can travel, what is left after the parts
    // are taken off. With Length 200 and three parts of 16 it is 152: the edge runs from 16 to
    // 168, where the thumb's far end meets the second arrow at 184.
    PixelMax = Length;
    PixelStart = 0;
    ThumbLength = 0;
    int32_t along = 0, across = 0;
    if ((LessArrow = makePart(vertical() ? "uparrow" : "leftarrow", along, across, Width))) {
        PixelMax -= along;
        PixelStart = along;
        addChild(LessArrow);
    }
    if ((MoreArrow = makePart(vertical() ? "downarrow" : "rightarrow", along, across, Width))) {
        if (vertical()) MoreArrow->setY(Length - along);
        else MoreArrow->setX(Length - along);
        PixelMax -= along;
        addChild(MoreArrow);
    }
    if ((Thumb = makePart(vertical() ? "vthumb" : "hthumb", along, across, Width))) {
        ThumbLength = along;
        PixelMax -= along;
        addChild(Thumb);
    }
    // The press gives the first step at once and CLICK_REPEAT the later ones. The step listeners
    // are members, so the buttons of each redraw share them.
    for (auto* arrow : {LessArrow.get(), MoreArrow.get()}) {
        if (!arrow) continue;
        arrow->SendRepeatEvents = true;
        auto& step = arrow == LessArrow.get() ? lessStep_ : moreStep_;
        arrow->addEventListener(runtime::MouseEvent::MOUSE_DOWN, step, false, 0, true);
        arrow->addEventListener(UIEvent::CLICK_REPEAT, step, false, 0, true);
    }
    if (Thumb) {
        Thumb->addEventListener(runtime::MouseEvent::MOUSE_DOWN, thumbPress_, false, 0, true);
        Thumb->addEventListener(runtime::MouseEvent::MOUSE_UP, thumbRelease_, false, 0, true);
    }
    placeThumb();
}

void QOBScrollbar::placeThumb() {
    if (!Thumb) return;
    const double range = MaxRange - MinRange;
    // With range 1 to 101, Pos 26 and PixelMax 152 this is 25 / 100 * 152 = 38. An empty range
    // puts the thumb at the start instead of dividing by zero.
    double p = range > 0 ? (Pos - MinRange) / range * PixelMax : 0;
    p = std::isfinite(p) ? std::trunc(p) : 0;
    // Parts longer than the bar make PixelMax negative; the inner max keeps clamp's bounds in
    // order.
    PixelPos = static_cast<int32_t>(std::clamp(p, 0.0, static_cast<double>(std::max(0, PixelMax))));
    if (vertical()) Thumb->setY(PixelStart + PixelPos);
    else Thumb->setX(PixelStart + PixelPos);
}

// ---- paging ---------------------------------------------------------------------

void QOBScrollbar::pageTowards(double along) {
    if (!Thumb) return;
    const double start = vertical() ? Thumb->y() : Thumb->x();
    // A pointer within the thumb's extent matches neither test, so held paging comes to rest once
    // the thumb reaches it. With the thumb at 54 and 16 long, 100 pages forward, 40 pages back and
    // 60 does nothing.
    if (along > start + ThumbLength) setPos(Pos + PageIncrement);
    else if (along < start) setPos(Pos - PageIncrement);
}

void QOBScrollbar::onPress(runtime::MouseEvent& e) {
    // A press on a part (arrows, thumb) is theirs.
    if (e.target() != this) return;
    e.stopPropagation();
    runtime::Point local = globalToLocal({e.stageX, e.stageY});
    // Stored before the repeater starts, because its callback pages towards this value.
    LastPointerAlong = vertical() ? local.y : local.x;
    pageTowards(LastPointerAlong);
    Repeater.begin(RepeatDelay, RepeatRate);
    capture();
}

// ---- capture and dragging ---------------------------------------------------------

void QOBScrollbar::capture() {
    runtime::Stage* s = stage();
    // A second call on the same stage adds nothing; a different stage first gets its listeners
    // removed.
    if (!s || captured_ == s) return;
    endCapture();
    captured_ = s;
    s->addEventListener(runtime::MouseEvent::MOUSE_MOVE, stageMove_, true, kCapturePriority, true);
    s->addEventListener(runtime::MouseEvent::MOUSE_UP, stageRelease_, true, kCapturePriority, true);
    s->addEventListener(runtime::MouseEvent::MOUSE_MOVE, stageMoveAtStage_, false, kCapturePriority, true);
    s->addEventListener(runtime::MouseEvent::MOUSE_UP, stageReleaseAtStage_, false, kCapturePriority, true);
}

void QOBScrollbar::endCapture() {
    if (!captured_) return;
    // The capture flag must match the one used when adding, or the listener would stay registered.
    captured_->removeEventListener(runtime::MouseEvent::MOUSE_MOVE, stageMove_, true);
    captured_->removeEventListener(runtime::MouseEvent::MOUSE_UP, stageRelease_, true);
    captured_->removeEventListener(runtime::MouseEvent::MOUSE_MOVE, stageMoveAtStage_, false);
    captured_->removeEventListener(runtime::MouseEvent::MOUSE_UP, stageReleaseAtStage_, false);
    captured_ = nullptr;
}

void QOBScrollbar::onThumbPress(runtime::MouseEvent& e) {
    capture();
    IsDragging = true;
    // SCROLLING goes out before the start values are taken, so a position set by its listeners is
    // where the drag begins.
    sendScrollEvent(UIEvent::SCROLLING);
    DragStartPixelPos = static_cast<int32_t>(vertical() ? e.stageY : e.stageX);
    DragStartPos = static_cast<int32_t>(std::trunc(Pos));
}

void QOBScrollbar::onMove(runtime::MouseEvent& e) {
    // The captured stage sees every move once, in its capture phase; the
    // bar's own listener sees them again when they bubble.
    if (captured_ && e.currentTarget() != captured_) return;
    runtime::Point local = globalToLocal({e.stageX, e.stageY});
    // Updated while paging too, so the repeats follow a pointer that moves along the track.
    LastPointerAlong = vertical() ? local.y : local.x;
    if (!IsDragging) return;
    // The button may have been released where no event reached the bar; the first move without it
    // ends the drag.
    if (!e.buttonDown) {
        onRelease(&e);
        return;
    }
    e.stopPropagation();
    const double acrossPos = vertical() ? local.x : local.y;
    // With Width 16 and a margin of 80, the pointer may stray from -80 to 96 across the bar.
    // Beyond that the thumb springs back to its start, but the drag goes on and resumes when the
    // pointer returns.
    if (acrossPos < -DragMargin || acrossPos > DragMargin + Width) {
        Pos = DragStartPos;
        placeThumb();
        return;
    }
    if (PixelMax <= 0) return;  // no room to travel: the position stays
    const double along = vertical() ? e.stageY : e.stageX;
    // Measured from the drag's start rather than the last move, so rounding does not add up. From
    // 26, 38 pixels over a travel of 152 and a range of 100 add 25, giving 51.
    setPos(DragStartPos + (along - DragStartPixelPos) * (MaxRange - MinRange) / PixelMax);
}

void QOBScrollbar::onRelease(runtime::MouseEvent* e) {
    // State is cleared before DONESCROLLING, so its listeners find isDragging() false. A release
    // that ends neither a drag nor running repeats is not stopped and travels on.
    if (IsDragging) {
        if (e) e->stopPropagation();
        endCapture();
        IsDragging = false;
        sendScrollEvent(UIEvent::DONESCROLLING);
    }
    if (Repeater.ticking()) {
        if (e) e->stopPropagation();
        endCapture();
        Repeater.end();
    } else if (e) {
        // Released away from the bar after leaving it: the paging is over.
        if (Repeater.holding()) endCapture();
        Repeater.end();
    }
}

}  // namespace qob
