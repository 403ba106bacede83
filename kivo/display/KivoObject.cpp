/*
 * Holds what objects in the scene tree share: transform, colour, stage attachment, events and
 * access to properties by name. The transform setters store a value and mark the transform dirty;
 * the next rebuild makes the float form for drawing and keeps a snapshot from which the double
 * matrices are made on demand. Conversions between spaces walk the parent chain and combine those
 * matrices. Changing the stage runs dispose, then bind, then the stage hooks, in that order.
 * Tweens go through the same setters, or straight to the colour fields, and events pass through a
 * dispatcher that is made on first use.
 */
#include "kivo/display/KivoObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "kivo/KivoUtils.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "qob/NumberConvert.h"

namespace kivo {

uint32_t KivoObject::IDCounter = 1;

// The counter is shared by all objects and moves on with each one, so the first is named Object1
// and a name is not reused when its object goes.
KivoObject::KivoObject() : ID("Object" + std::to_string(IDCounter++)) {}

KivoObject::~KivoObject() = default;

// ---- transform ---------------------------------------------------------------

void KivoObject::setX(double v) {
    // An equal value returns early, so writing the same position every frame does not force a
    // rebuild.
    if (v == _x) return;
    _x = v;
    LocalTransformDirty = true;
}

void KivoObject::setY(double v) {
    if (v == _y) return;
    _y = v;
    LocalTransformDirty = true;
}

void KivoObject::setScaleX(double v) {
    if (v == _scaleX) return;
    _scaleX = v;
    LocalTransformDirty = true;
    // Both axes are tested, so restoring one does not bring back an object whose other scale is
    // still 0. A zero scale also has no inverse.
    canRender = _scaleX != 0 && _scaleY != 0;
}

void KivoObject::setScaleY(double v) {
    if (v == _scaleY) return;
    _scaleY = v;
    LocalTransformDirty = true;
    canRender = _scaleX != 0 && _scaleY != 0;
}

void KivoObject::setRotation(double degrees) {
    // A turn that is not a number of degrees (say, from a damaged animation
    // record) changes nothing; fmod keeps huge turns exact and quick.
    if (!std::isfinite(degrees)) return;
    // The remainder lies strictly between -360 and 360, so one correction is enough to reach -180
    // to 180: 270 becomes -90. Both 180 and -180 are kept as they are.
    degrees = std::fmod(degrees, 360);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    if (degrees == _rotation) return;
    _rotation = degrees;
    LocalTransformDirty = true;
}

void KivoObject::setOffsetX(double v) {
    if (v == _offsetX) return;
    _offsetX = v;
    LocalTransformDirty = true;
}

void KivoObject::setOffsetY(double v) {
    if (v == _offsetY) return;
    _offsetY = v;
    LocalTransformDirty = true;
}

// Object space to parent space: subtract the offset, scale, rotate,
// translate. Drawing reads the float form every frame; the matrices of
// doubles are made from the same values only when a query asks.
void KivoObject::rebuildTransforms() {
    // The snapshot lets matrices made later agree with LocalAffine, even if a setter has run in
    // between.
    Built = {_x, _y, _scaleX, _scaleY, _rotation, _offsetX, _offsetY};
    double cosine = 1, sine = 0;
    if (_rotation != 0) {
        const double r = _rotation * std::numbers::pi / 180.0;
        cosine = std::cos(r);
        sine = std::sin(r);
    }
    // These are the columns of rotation times scale. At 90 degrees with scales 2 and 1, a is 0, b
    // is 2, c is -1 and d is 0, so the point (1, 0) turns to (0, 2). The translation below is
    // chosen so that the offset point lands exactly on (_x, _y).
    const double a = cosine * _scaleX, b = sine * _scaleX, c = -sine * _scaleY, d = cosine * _scaleY;
    LocalAffine = {float(a),
                   float(b),
                   float(c),
                   float(d),
                   float(_x - (a * _offsetX + c * _offsetY)),
                   float(_y - (b * _offsetX + d * _offsetY))};
    LocalMatrixStale = InverseStale = true;
    LocalTransformDirty = false;
}

// Only the factors that differ from identity, as the values were built.
const Matrix3D& KivoObject::getLocalTransform() {
    if (LocalTransformDirty) rebuildTransforms();
    if (LocalMatrixStale) {
        const TransformValues& v = Built;
        Matrix3D local;
        // Each prepended factor acts on a point before those already there, so the offset, added
        // last, is applied first.
        if (v.x != 0 || v.y != 0) local.prepend(Matrix3D::translation(v.x, v.y));
        if (v.rotation != 0) local.prepend(Matrix3D::rotationZ(v.rotation));
        if (v.scaleX != 1 || v.scaleY != 1) local.prepend(Matrix3D::scale(v.scaleX, v.scaleY));
        if (v.offsetX != 0 || v.offsetY != 0) local.prepend(Matrix3D::translation(-v.offsetX, -v.offsetY));
        LocalTransform = local;
        LocalMatrixStale = false;
    }
    return LocalTransform;
}

const Matrix3D& KivoObject::lastInverseLocalTransform() {
    // This works from the snapshot without looking at the dirty flag, so setter calls since the
    // last rebuild do not show. getInverseLocalTransform rebuilds first and gives the current
    // inverse.
    if (InverseStale) {
        const TransformValues& v = Built;
        Matrix3D inverse;
        // The steps of the local transform are undone in reverse: position, rotation, scale, then
        // offset. Both scales must be nonzero here.
        if (v.offsetX != 0 || v.offsetY != 0) inverse.prepend(Matrix3D::translation(v.offsetX, v.offsetY));
        if (v.scaleX != 1 || v.scaleY != 1) inverse.prepend(Matrix3D::scale(1 / v.scaleX, 1 / v.scaleY));
        if (v.rotation != 0) inverse.prepend(Matrix3D::rotationZ(-v.rotation));
        if (v.x != 0 || v.y != 0) inverse.prepend(Matrix3D::translation(-v.x, -v.y));
        InverseLocalTransform = inverse;
        InverseStale = false;
    }
    return InverseLocalTransform;
}

const Matrix3D& KivoObject::getInverseLocalTransform() {
    if (LocalTransformDirty) rebuildTransforms();
    return lastInverseLocalTransform();
}

Matrix3D KivoObject::getTransform(const Matrix3D& modelView) { return modelView * getLocalTransform(); }

Matrix3D KivoObject::getLocalToGlobalTransform() {
    Matrix3D m = getLocalTransform();
    // Each parent goes on the left, so a point passes through the nearest one first. The topmost
    // ancestor's transform is included.
    for (KivoObject* p = _parent; p; p = p->_parent) m = p->getLocalTransform() * m;
    return m;
}

Matrix3D KivoObject::getGlobalToLocalTransform() {
    Matrix3D m = getInverseLocalTransform();
    // The inverses go on the right, so the topmost ancestor is undone first and this object last.
    for (KivoObject* p = _parent; p; p = p->_parent) m = m * p->getInverseLocalTransform();
    return m;
}

Point KivoObject::localToGlobal(std::optional<Point> point) {
    // Without a point, the object's own origin is converted.
    Point p = point.value_or(Point{});
    p = getLocalTransform().transformPoint(p.x, p.y);
    // The walk stops below the topmost ancestor, whose own transform is left out, unlike in
    // getLocalToGlobalTransform. For a direct child of the root only the child's transform counts.
    for (KivoObject* a = _parent; a && a->_parent; a = a->_parent) {
        p = a->getLocalTransform().transformPoint(p.x, p.y);
    }
    return p;
}

Point KivoObject::globalToLocal(const Point& point) {
    // Mirror of localToGlobal: every object below the topmost ancestor, from
    // the top down, this object's own inverse last (also for a lone object).
    std::vector<KivoObject*> chain;
    chain.push_back(this);
    for (KivoObject* a = _parent; a && a->_parent; a = a->_parent) chain.push_back(a);
    Point p = point;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = (*it)->getInverseLocalTransform().transformPoint(p.x, p.y);
    }
    return p;
}

std::optional<Rectangle> KivoObject::getBounds(KivoObject* targetSpace) {
    std::optional<Rectangle> local = getLocalBounds();
    if (targetSpace == this || !local) return local;
    Matrix3D m = getLocalToGlobalTransform();
    // The path goes up to the top of the tree and down into the target, so both objects should be
    // in the same tree. With no target the result stays in the space outside the topmost ancestor.
    if (targetSpace) m = targetSpace->getGlobalToLocalTransform() * m;
    return KivoUtils::transformRect(m, *local);
}

// ---- colour ------------------------------------------------------------------

void KivoObject::setTint(uint32_t rgb) {
    // The packed value is kept so that reading "tint" gives back what was set. For 0xFF8000 the
    // multipliers become 1, about 0.502 and 0.
    TintRaw = rgb;
    ColorMultRed = ((rgb >> 16) & 0xFF) / 255.0;
    ColorMultGreen = ((rgb >> 8) & 0xFF) / 255.0;
    ColorMultBlue = (rgb & 0xFF) / 255.0;
}

void KivoObject::setShade(double value) {
    value = std::clamp(value, 0.0, 1.0);
    ColorMultRed = ColorMultGreen = ColorMultBlue = value;
    // The grey is cut, not rounded: 0.5 gives 127, stored as 0x7F7F7F, while the multipliers keep
    // exactly 0.5.
    const uint32_t grey = static_cast<uint32_t>(value * 255);
    TintRaw = grey << 16 | grey << 8 | grey;
}

void KivoObject::setHighlight(uint32_t rgb) {
    // Only the three colour terms change; ColorAddAlpha keeps its value.
    AddColorRaw = rgb;
    ColorAddRed = ((rgb >> 16) & 0xFF) / 255.0;
    ColorAddGreen = ((rgb >> 8) & 0xFF) / 255.0;
    ColorAddBlue = (rgb & 0xFF) / 255.0;
}

// ---- stage attachment ------------------------------------------------------------

void KivoObject::setStage(KivoStage* stage, bool rebind) {
    KivoStage* old = _stage;
    if (stage == old && !rebind) return;
    // dispose runs while _stage still holds the old stage, because overrides may read it; the new
    // stage is stored only afterwards, in time for bind.
    if (old || rebind) dispose(rebind);
    _stage = stage;
    if (stage) bind();
    // The hook runs after bind, so an override finds the object already bound. A rebind on the
    // same stage calls neither hook.
    if (stage && !old) addedToStage();
    else if (old && !rebind) removedFromStage(old);
}

// ---- listeners -------------------------------------------------------------------

void KivoObject::addEventListener(const std::string& type, const runtime::EventListenerPtr& listener, bool useCapture,
                                  int priority, bool useWeakReference) {
    // Objects without listeners carry no dispatcher; the other methods take a null one to mean
    // that nobody listens.
    if (!Dispatcher) Dispatcher = std::make_unique<runtime::EventDispatcher>();
    Dispatcher->addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void KivoObject::removeEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                                     bool useCapture) {
    if (Dispatcher) Dispatcher->removeEventListener(type, listener, useCapture);
}

bool KivoObject::hasEventListener(const std::string& type) const {
    return Dispatcher && Dispatcher->hasEventListener(type);
}

bool KivoObject::willTrigger(const std::string& type) const { return Dispatcher && Dispatcher->willTrigger(type); }

bool KivoObject::dispatchEvent(runtime::Event& event) {
    // Off the stage events are dropped. True means the event was sent, not that a listener handled
    // it.
    if (!Dispatcher || !_stage) return false;
    Dispatcher->dispatchEvent(event);
    return true;
}

void KivoObject::weakListen(const std::string& type, const runtime::EventListenerPtr& listener) {
    // The reference is weak, so the caller must keep the listener alive itself.
    addEventListener(type, listener, false, 0, true);
}

void KivoObject::clearEasers() {
    runtime::Event clear("ClearEasers");
    // This goes through dispatchEvent, so it reaches nobody while the object is off the stage.
    dispatchEvent(clear);
}

}  // namespace kivo

namespace kivo {
namespace {

// The numeric fields a tween may read and write directly.
double* colorField(KivoObject& o, std::string_view name) {
    // The pointer leads into the object and is valid only as long as the object lives. Writing
    // through it skips the setters, so the packed tint and highlight values do not follow.
    if (name == "alpha") return &o.alpha;
    if (name == "ColorMultRed") return &o.ColorMultRed;
    if (name == "ColorMultGreen") return &o.ColorMultGreen;
    if (name == "ColorMultBlue") return &o.ColorMultBlue;
    if (name == "ColorAddAlpha") return &o.ColorAddAlpha;
    if (name == "ColorAddRed") return &o.ColorAddRed;
    if (name == "ColorAddGreen") return &o.ColorAddGreen;
    if (name == "ColorAddBlue") return &o.ColorAddBlue;
    return nullptr;
}

}  // namespace

bool KivoObject::getNumericProperty(std::string_view name, double& value) const {
    // An unknown name returns false and leaves value untouched. "shade" is such a name here, as it
    // can be set but not read.
    if (name == "x") value = _x;
    else if (name == "y") value = _y;
    else if (name == "scaleX") value = _scaleX;
    else if (name == "scaleY") value = _scaleY;
    else if (name == "rotation") value = _rotation;
    else if (name == "offsetX") value = _offsetX;
    else if (name == "offsetY") value = _offsetY;
    else if (name == "tint") value = TintRaw;
    else if (name == "highlight") value = AddColorRaw;
    else if (double* field = colorField(const_cast<KivoObject&>(*this), name)) value = *field;
    else return false;
    return true;
}

bool KivoObject::setNumericProperty(std::string_view name, double value) {
    // Going through the setters keeps the dirty flag, canRender and the value ranges right. True
    // means the name is known, even where the setter ignores the value, as with a rotation that is
    // not finite.
    if (name == "x") setX(value);
    else if (name == "y") setY(value);
    else if (name == "scaleX") setScaleX(value);
    else if (name == "scaleY") setScaleY(value);
    else if (name == "rotation") setRotation(value);
    else if (name == "offsetX") setOffsetX(value);
    else if (name == "offsetY") setOffsetY(value);
    else if (name == "tint") setTint(qob::toUint32(value));
    else if (name == "highlight") setHighlight(qob::toUint32(value));
    else if (name == "shade") setShade(value);
    else if (double* field = colorField(*this, name)) *field = value;
    else return false;
    return true;
}

bool KivoObject::removeFromParent() {
    // An object without a parent is left alone and reports false.
    if (!_parent) return false;
    _parent->removeChild(this);
    return true;
}

runtime::EventDispatcher* KivoObject::tweenEvents() {
    // The object keeps ownership of the dispatcher, so the pointer must not outlive it. Events
    // sent on it directly bypass the stage test in dispatchEvent.
    if (!Dispatcher) Dispatcher = std::make_unique<runtime::EventDispatcher>();
    return Dispatcher.get();
}

}  // namespace kivo
