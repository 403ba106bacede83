// KivoObjectContainer: child list operations, drawing with colour
// accumulation, hit testing with event delivery, bounds.
#include "kivo/display/KivoObjectContainer.h"

#include <algorithm>

#include "kivo/KivoUtils.h"
#include "kivo/TouchInfo.h"
#include "kivo/display/KivoStage.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"

namespace kivo {

// Children are shared, so one held elsewhere can outlive this container. Clearing its parent link
// keeps it from pointing at a destroyed object.
KivoObjectContainer::~KivoObjectContainer() {
    for (auto& child : Children) {
        if (child && child->_parent == this) child->_parent = nullptr;
    }
}

// ---- child list ------------------------------------------------------------------

KivoObjectPtr KivoObjectContainer::addChild(const KivoObjectPtr& child) { return addChildAt(child, -1); }

// The checks run before anything changes, so a refused child leaves the list as it was. A negative
// index appends. With three children, index 3 also appends, while 4 throws.
KivoObjectPtr KivoObjectContainer::addChildAt(const KivoObjectPtr& child, int index) {
    if (!child) throw runtime::ArgumentError("Child is null");
    if (child->_parent) throw runtime::Error("Child already has parent");
    if (index > numChildren()) throw runtime::RangeError("Invalid child index");
    if (child.get() == this) throw runtime::ArgumentError("An object cannot contain itself");
    if (index < 0) Children.push_back(child);
    else Children.insert(Children.begin() + index, child);
    child->_parent = this;
    // Runs once the child is listed and linked. The stage is null while this container is itself
    // detached, and a container child hands the value on to its own children.
    child->setStage(_stage);
    return child;
}

// Moves a child here from another parent. Only x and y are rewritten, so the old parents' scale
// and rotation are not carried over. A child already in this container is returned as it is, and
// the index is ignored.
KivoObjectPtr KivoObjectContainer::adoptChild(const KivoObjectPtr& child, int index) {
    if (!child) throw runtime::ArgumentError("Child is null");
    if (!child->_parent) return addChildAt(child, index);
    if (child->_parent == this) return child;
    // Both conversions come before the removal, because the global position depends on the old
    // parent, which the removal unlinks.
    const Point global = child->localToGlobal();
    const Point local = globalToLocal(global);
    child->setX(local.x);
    child->setY(local.y);
    // The argument may refer to the very pointer in the old parent's list, which the removal
    // erases. This copy keeps the object alive until it is inserted again.
    KivoObjectPtr keep = child;
    child->_parent->removeChild(child.get());
    return addChildAt(keep, index);
}

KivoObjectPtr KivoObjectContainer::removeChild(KivoObject* child) {
    const int index = getChildIndex(child);
    if (index < 0) throw runtime::Error("Not a child of this object");
    return removeChildAt(index);
}

KivoObjectPtr KivoObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) throw runtime::RangeError("Invalid child index");
    // Holding a reference before the erase lets the object survive the detaching below and be
    // returned. If the caller drops the result and nobody else owns it, it is destroyed.
    KivoObjectPtr child = Children[static_cast<size_t>(index)];
    Children.erase(Children.begin() + index);
    child->_parent = nullptr;
    child->setStage(nullptr);
    return child;
}

void KivoObjectContainer::removeChildren() {
    std::vector<KivoObjectPtr> gone;
    // The list is emptied first, so whatever a child does on leaving the stage meets an empty
    // container and cannot disturb this loop.
    gone.swap(Children);
    for (auto& child : gone) {
        child->_parent = nullptr;
        child->setStage(nullptr);
    }
}

KivoObjectPtr KivoObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) throw runtime::RangeError("Invalid child index");
    return Children[static_cast<size_t>(index)];
}

int KivoObjectContainer::getChildIndex(const KivoObject* child) const {
    for (size_t i = 0; i < Children.size(); ++i) {
        if (Children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

// The index applies to the list after the child is taken out, and negative values count from that
// shorter list's end. Moving A to -1 in A B C D leaves B C D, a count of 3 and index 2, giving B C
// A D. Values out of range are clamped to the ends.
void KivoObjectContainer::setChildIndex(KivoObject* child, int index) {
    const int at = getChildIndex(child);
    if (at < 0) throw runtime::ArgumentError("Not a child of this container");
    KivoObjectPtr keep = Children[static_cast<size_t>(at)];
    Children.erase(Children.begin() + at);
    const int count = numChildren();
    if (index < 0) index = std::max(0, count + index);
    if (index > count) index = count;
    Children.insert(Children.begin() + index, keep);
}

void KivoObjectContainer::swapChildren(KivoObject* a, KivoObject* b) {
    const int i = getChildIndex(a);
    const int j = getChildIndex(b);
    if (i < 0 || j < 0) throw runtime::ArgumentError("Not a child of this container");
    swapChildrenAt(i, j);
}

void KivoObjectContainer::swapChildrenAt(int i, int j) {
    // Called only for the range check, which throws before the swap can touch a bad slot.
    getChildAt(i);
    getChildAt(j);
    std::swap(Children[static_cast<size_t>(i)], Children[static_cast<size_t>(j)]);
}

// Searches depth first in drawing order, this container included, so the first of several equal
// ids wins. Leaves have no findChild and are compared here.
KivoObject* KivoObjectContainer::findChild(const std::string& id) {
    if (ID == id) return this;
    for (auto& child : Children) {
        if (KivoObjectContainer* c = child->asContainer()) {
            if (KivoObject* found = c->findChild(id)) return found;
        } else if (child->ID == id) {
            return child.get();
        }
    }
    return nullptr;
}

void KivoObjectContainer::setStage(KivoStage* stage, bool rebind) {
    KivoObject::setStage(stage, rebind);
    // The size is read again on each pass, so a list that changes during the walk is not read past
    // its end.
    for (size_t i = 0; i < Children.size(); ++i) Children[i]->setStage(stage, rebind);
}

// ---- drawing -----------------------------------------------------------------------

void KivoObjectContainer::renderChild(KivoObject& child, const Affine2D& modelView, double orientation,
                                      const std::array<double, 4>& mult, const std::array<double, 4>& add) {
    // Written as a negated comparison so that a NaN alpha is skipped too.
    if (!child.visible || !child.canRender || !(child.alpha > 0)) return;
    // Multipliers combine by product and additions by sum: alpha 0.5 inside 0.5 gives 0.25,
    // additions of 0.1 and 0.2 give 0.3. A container child passes these vectors on when it
    // renders.
    child.ColorMultVector = {mult[0] * child.ColorMultRed, mult[1] * child.ColorMultGreen,
                             mult[2] * child.ColorMultBlue, mult[3] * child.alpha};
    child.ColorAddVector = {add[0] + child.ColorAddRed, add[1] + child.ColorAddGreen, add[2] + child.ColorAddBlue,
                            add[3] + child.ColorAddAlpha};
    // A failure stays with the innermost child that raised it, and its siblings still draw.
    // Clearing canRender also takes the child out of hit testing and bounds.
    try {
        child.render(child.getTransform(modelView), orientation);
    } catch (const runtime::Error& e) {
        runtime::DebugOutput::write("Excpetion rendering child: " + e.getStackTrace());
        child.canRender = false;
    } catch (const std::exception& e) {
        runtime::DebugOutput::write(std::string("Excpetion rendering child: ") + e.what());
        child.canRender = false;
    }
}

void KivoObjectContainer::render(const Affine2D& modelView, double orientation) {
    // A negative scale on one axis mirrors the winding. A scaleX of -1 turns 1 into -1, and a
    // second mirrored level below turns it back, so drawables can pick the face to cull from the
    // sign.
    orientation *= _scaleX * _scaleY;
    for (size_t i = 0; i < Children.size(); ++i) {
        renderChild(*Children[i], modelView, orientation, ColorMultVector, ColorAddVector);
    }
}

// ---- hit testing -------------------------------------------------------------------

KivoObjectContainer::ChildTouch KivoObjectContainer::touchObject(TouchInfo& info, KivoObject& child,
                                                                 const KivoObjectPtr* held, const Point& c,
                                                                 KivoStage* s) {
    // For a container this call delivers to the descendants first, so events travel from the
    // deepest object outwards. If one of them stopped the event, the ancestors get nothing.
    const bool childHit = child.touchTest(info, c.x, c.y);
    if (!s || info.Stopped) return ChildTouch::ABORT;
    if (!childHit) return ChildTouch::MISS;
    // A frame with several pending events tests the record once per event:
    // an object is entered at most once a frame.
    const bool firstHitThisFrame = s->markHovered(child, held);
    if (!s->wasHovered(&child)) {
        if (firstHitThisFrame && child.visible && child._stage) child.dispatchEvent(*s->MouseOver);
    } else {
        // Struck from last frame's list, the object is not sent OUT when route goes through what
        // remains.
        s->unmarkLastHovered(&child);
    }
    // Visibility and stage are checked again before each delivery, since a listener just called
    // may have hidden or detached the object.
    if (info.CurrEvent && child.visible && child._stage) {
        info.CurrEvent->localX = c.x;
        info.CurrEvent->localY = c.y;
        child.dispatchEvent(*info.CurrEvent);
        // Arms the click: CLICK reaches only an object that received DOWN and has not been sent
        // OUT since.
        if (info.CurrEvent == s->MouseDown.get()) child._waitingMouseUp = true;
    }
    if (info.ClickEvent && child._waitingMouseUp && child.visible && child._stage) {
        info.ClickEvent->localX = c.x;
        info.ClickEvent->localY = c.y;
        child.dispatchEvent(*info.ClickEvent);
        child._waitingMouseUp = false;
    }
    if (child.stopClicks) {
        info.Stopped = true;
        return ChildTouch::HIT_AND_STOP;
    }
    return ChildTouch::HIT;
}

bool KivoObjectContainer::touchTest(TouchInfo& info, double localX, double localY) {
    KivoStage* s = _stage;
    bool hit = false;
    for (size_t i = Children.size(); i-- > 0;) {
        if (i >= Children.size()) continue;  // a listener shrank the list
        KivoObjectPtr keep = Children[i];    // listeners may remove it
        KivoObject& child = *keep;
        if (!child.interactive || !child.visible || !child.canRender) continue;
        // Uses the transform last read, so the test agrees with what was drawn even if a listener
        // has moved the child meanwhile.
        const Point c = child.lastInverseLocalTransform().transformPoint(localX, localY);
        const ChildTouch result = touchChild(info, keep, c, s);
        if (result == ChildTouch::ABORT) return hit;
        if (result == ChildTouch::MISS) continue;
        hit = true;
        if (result == ChildTouch::HIT_AND_STOP) break;
    }
    return hit;
}

// Joins the children's boxes in this container's space, or returns nothing if none has one. Spans
// 0 to 10 and 5 to 30 give left 0 and width 30. Alpha is not consulted, so a fully transparent
// child still counts.
std::optional<Rectangle> KivoObjectContainer::getLocalBounds() {
    std::optional<Rectangle> box;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (auto& child : Children) {
        if (!child->visible || !child->canRender) continue;
        std::optional<Rectangle> b = child->getLocalBounds();
        if (!b) continue;
        const Rectangle r = KivoUtils::transformRect(child->getLocalTransform(), *b);
        if (!box) {
            left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
            box = r;
        } else {
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
    }
    if (!box) return std::nullopt;
    return Rectangle{left, top, right - left, bottom - top};
}

}  // namespace kivo
