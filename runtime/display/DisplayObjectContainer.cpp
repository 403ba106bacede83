/*
 * Keeps an ordered list of children, drawn from first to last so that later ones lie on top. New
 * children enter through addChildAt() and leave through removeChildAt(), which update the list,
 * the parent link and the stage and send the events in a fixed order. Drawing, bounds and hit
 * tests join the container's own content (renderOwn, ownBounds, hitTestOwn) with a walk over the
 * children.
 */
#include "runtime/display/DisplayObjectContainer.h"

#include <algorithm>
#include <cmath>

#include "runtime/Error.h"
#include "runtime/display/Stage.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

int DisplayObjectContainer::indexOf(const DisplayObject& child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

DisplayObject& DisplayObjectContainer::addChild(const DisplayObjectPtr& child) {
    // A child already here only moves, so the last valid index is one lower: with three children
    // it goes to 2, while a new one goes to 3. Null is passed on and rejected by addChildAt().
    return addChildAt(child, child && child->parent() == this ? numChildren() - 1 : numChildren());
}

DisplayObject& DisplayObjectContainer::addChildAt(const DisplayObjectPtr& child, int index) {
    if (!child) throw ArgumentError("Parameter child must be non-null.");
    if (child.get() == this) throw ArgumentError("An object cannot be added as a child of itself.");
    // A cycle would make the walks up the parents and down the children endless.
    if (auto* asContainer = dynamic_cast<DisplayObjectContainer*>(child.get());
        asContainer && asContainer->contains(this))
        throw ArgumentError(
            "An object cannot be added as a child to one of its children (or children's children, etc.).");
    if (dynamic_cast<Stage*>(child.get())) throw ArgumentError("The stage cannot be added as a child.");
    if (child->parent() == this) {
        if (index < 0 || index >= numChildren()) throw RangeError("The supplied index is out of bounds.");
        // Adding a present child only reorders it; no events are sent.
        setChildIndex(*child, index);
        return *child;
    }
    if (index < 0 || index > numChildren()) throw RangeError("The supplied index is out of bounds.");
    DisplayObjectPtr keep = child;  // survives removal from its former parent
    // A node has one parent at a time, so it leaves the old one, with its removal events, before
    // entering this list.
    if (child->parent()) child->parent()->removeChild(*child);
    children_.insert(children_.begin() + index, keep);
    // The parent is set before ADDED is sent, so the event can bubble through the new ancestors.
    // ADDED_TO_STAGE follows, or waits until this container itself reaches a stage.
    keep->setParentInternal(this);
    Event added(DisplayObject::ADDED, true);
    keep->dispatchEvent(added);
    if (stage()) keep->setStageInternal(stage());
    invalidate();
    return *keep;
}

DisplayObjectPtr DisplayObjectContainer::removeChild(DisplayObject& child) {
    int i = indexOf(child);
    if (i < 0) throw ArgumentError("The supplied DisplayObject must be a child of the caller.");
    return removeChildAt(i);
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) throw RangeError("The supplied index is out of bounds.");
    // This reference keeps the child alive once the list drops its own, and is handed to the
    // caller.
    DisplayObjectPtr child = children_[index];
    Event removed(DisplayObject::REMOVED, true);
    // Sent while the child is still linked to this container, so the event bubbles through the
    // ancestors it is leaving.
    child->dispatchEvent(removed);
    if (child->stage()) child->setStageInternal(nullptr);
    // A listener may have moved the child meanwhile.
    int now = indexOf(*child);
    if (now >= 0) children_.erase(children_.begin() + now);
    child->setParentInternal(nullptr);
    invalidate();
    return child;
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex) {
    // Clearing an empty container is allowed and is not a range error.
    if (children_.empty() && beginIndex == 0) return;
    // A too large end index means up to the last child.
    endIndex = std::min(endIndex, numChildren() - 1);
    if (beginIndex < 0 || beginIndex > endIndex) throw RangeError("The supplied index is out of bounds.");
    // Goes backwards so that a removal does not shift the indexes still to come: 1 to 3 removes 3,
    // 2, then 1.
    for (int i = endIndex; i >= beginIndex; --i) removeChildAt(i);
}

DisplayObject& DisplayObjectContainer::getChildAt(int index) const { return *childPtrAt(index); }

DisplayObjectPtr DisplayObjectContainer::childPtrAt(int index) const {
    if (index < 0 || index >= numChildren()) throw RangeError("The supplied index is out of bounds.");
    return children_[index];
}

// Searches direct children only. When names repeat, the first in drawing order wins.
DisplayObject* DisplayObjectContainer::getChildByName(const std::string& name) const {
    for (const auto& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject& child) const {
    int i = indexOf(child);
    if (i < 0) throw ArgumentError("The supplied DisplayObject must be a child of the caller.");
    return i;
}

void DisplayObjectContainer::setChildIndex(DisplayObject& child, int index) {
    int from = getChildIndex(child);
    if (index < 0 || index >= numChildren()) throw RangeError("The supplied index is out of bounds.");
    DisplayObjectPtr keep = children_[from];
    children_.erase(children_.begin() + from);
    // The index is the place in the finished list: moving A to 2 in A, B, C leaves B, C, and the
    // insert gives B, C, A.
    children_.insert(children_.begin() + index, keep);
    invalidate();
}

void DisplayObjectContainer::swapChildren(DisplayObject& a, DisplayObject& b) {
    // getChildIndex() throws for an object that is not a child, before anything is swapped.
    swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
    if (a < 0 || a >= numChildren() || b < 0 || b >= numChildren())
        throw RangeError("The supplied index is out of bounds.");
    std::swap(children_[a], children_[b]);
    invalidate();
}

bool DisplayObjectContainer::contains(const DisplayObject* obj) const {
    // Starts at the object itself, so a container contains itself; null gives false.
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (o == this) return true;
    return false;
}

void DisplayObjectContainer::collectUnder(const Point& p, std::vector<DisplayObject*>& out) const {
    for (const auto& c : children_) {
        // A hidden child leaves out its whole subtree.
        if (!c->visible()) continue;
        if (auto* cc = dynamic_cast<DisplayObjectContainer*>(c.get())) {
            Point l = cc->globalToLocal(p);
            // A container is listed only for its own content, ahead of its descendants, which
            // keeps the result ordered from back to front. The point stays in stage coordinates at
            // all levels.
            if (cc->hitTestOwn(l.x, l.y)) out.push_back(cc);
            cc->collectUnder(p, out);
        } else if (c->hitTestPoint(p.x, p.y, true)) {
            out.push_back(c.get());
        }
    }
}

std::vector<DisplayObject*> DisplayObjectContainer::getObjectsUnderPoint(const Point& stagePoint) const {
    std::vector<DisplayObject*> out;
    collectUnder(stagePoint, out);
    return out;
}

void DisplayObjectContainer::renderContent(DrawContext& context, const RenderOptions& options) {
    // The container's own content lies behind its children.
    renderOwn(context, options);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->render(context, options);
}

Rectangle DisplayObjectContainer::localBounds(bool withStrokes) const {
    Rectangle r = ownBounds(withStrokes);
    for (const auto& c : children_) {
        if (!c->visible()) continue;
        Rectangle b = c->localBounds(withStrokes);
        if (b.isEmpty()) continue;
        // Child bounds are brought into this space first. Own bounds from 0 to 50 and a child 20
        // wide at x = 100 give 0 to 120.
        r = r.unionWith(c->transformMatrix().transformRect(b));
    }
    return r;
}

bool DisplayObjectContainer::hitTestLocal(double x, double y) const {
    if (hitTestOwn(x, y)) return true;
    for (const auto& c : children_) {
        if (!c->visible()) continue;
        Matrix inv = c->transformMatrix();
        // A child scaled to zero covers no area and cannot be hit.
        if (!inv.invert()) continue;
        // For a child at x = 100, the point 110 becomes 10 in its own space.
        Point l = inv.transformPoint({x, y});
        if (c->hitTestLocal(l.x, l.y)) return true;
    }
    return false;
}

DisplayObject* DisplayObjectContainer::findMouseTarget(double sx, double sy, bool& hit) {
    hit = false;
    if (!visible()) return nullptr;
    // Runs from the topmost child down, so the object in front gets the event.
    for (size_t i = children_.size(); i-- > 0;) {
        bool childHit = false;
        DisplayObject* t = children_[i]->findMouseTarget(sx, sy, childHit);
        if (t) {
            hit = true;
            // With mouseChildren_ off, the container stands in for whatever descendant was found.
            if (mouseChildren_) return t;
            return mouseEnabled() ? this : nullptr;
        }
        if (childHit) {
            // Something drawn but not interactive (a shape): this container takes the event.
            hit = true;
            // If this container takes no mouse events, the search goes on behind the shape, and
            // hit stays true for the parent to act on.
            if (mouseEnabled()) return this;
        }
    }
    // Own content is behind the children, so it is tried last.
    Point l = globalToLocal({sx, sy});
    if (!std::isnan(l.x) && hitTestOwn(l.x, l.y)) {
        hit = true;
        return mouseEnabled() ? this : nullptr;
    }
    return nullptr;
}

void DisplayObjectContainer::setStageInternal(Stage* stage) {
    if (stage == this->stage()) return;
    // The container changes stage before its children, so its listeners run before theirs.
    DisplayObject::setStageInternal(stage);
    // The size is read anew at each step because stage listeners can change the list.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->setStageInternal(stage);
}

}  // namespace runtime
