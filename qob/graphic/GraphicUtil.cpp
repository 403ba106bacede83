// GraphicUtil: curves (top), fitting and centring, colour transforms, then
// look-ups and text dumps of the display list.

#include "qob/graphic/GraphicUtil.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "qob/QOBUtil.h"
#include "qob/Value.h"
#include "runtime/NativeApp.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

namespace qob {

using runtime::Point;

namespace {
Point lerp(const Point& p, const Point& q, double t) { return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}; }
Point mid(const Point& p, const Point& q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }
}  // namespace

// ---- curves -------------------------------------------------------------

std::vector<Point> GraphicUtil::cubicToQuadraticSplines(const Point& a1, const Point& c1, const Point& c2,
                                                        const Point& a2) {
    // Controls less than one unit apart on both axes act as a single control point, so one
    // quadratic through their midpoint is enough.
    if (std::abs(c1.x - c2.x) < 1 && std::abs(c1.y - c2.y) < 1) return {a1, lerp(c1, c2, 0.5), a2};
    // p3 and p4 lie three quarters of the way to the controls, and their midpoint is the cubic's
    // own midpoint. For (0,0), (0,16), (16,16), (16,0) they are (0,12) and (16,12), which gives
    // (8,12).
    Point p3 = lerp(a1, c1, 0.75);
    Point p4 = lerp(a2, c2, 0.75);
    // A sixteenth of the chord moves the two inner controls apart. In the same example d is (1,0),
    // so q2 goes from (6,12) to (5,12) and q3 from (10,12) to (11,12).
    Point d{(a2.x - a1.x) / 16, (a2.y - a1.y) / 16};
    Point q1 = lerp(a1, c1, 0.375);
    Point q2 = lerp(p3, p4, 0.375);
    q2 = {q2.x - d.x, q2.y - d.y};
    Point q3 = lerp(p4, p3, 0.375);
    q3 = {q3.x + d.x, q3.y + d.y};
    Point q4 = lerp(a2, c2, 0.375);
    // The joints are midpoints of neighbouring controls, so adjoining curves share a tangent
    // there. In the example the first joint is (2.5,9), the cubic's point at a quarter of its
    // parameter.
    return {a1, q1, mid(q1, q2), q2, mid(p3, p4), q3, mid(q3, q4), q4, a2};
}

std::vector<Point> GraphicUtil::ellipticalArcToQuadraticSplines(double cx, double cy, double rx, double ry,
                                                                double startAngle, double stopAngle, bool clockwise,
                                                                double maxAngle) {
    double sweep =
        startAngle == stopAngle ? QOBUtil::TWOPI : QOBUtil::angularDistance(startAngle, stopAngle, clockwise);
    // A non-positive or broken step would ask for endless curves: use the default.
    if (!(maxAngle > 0) || !std::isfinite(maxAngle)) maxAngle = MAX_ARC_ANGLE;
    // NaN or infinite angles end here with no points, before the sweep is converted to an integer
    // count.
    if (!std::isfinite(sweep)) return {};
    // The sweep is cut into n equal arcs no wider than maxAngle, at least one. A sweep of pi/2
    // with the default step gives n = 2, h = pi/8 and 2 * 2 + 1 = 5 points.
    int n = std::max(1, static_cast<int>(std::ceil(sweep / maxAngle)));
    double h = sweep / (2.0 * n);
    // The sweep is used as an unsigned distance, so the direction comes from the sign of the step:
    // clockwise walks with a growing angle.
    if (!clockwise) h = -h;
    // The tangents at both ends of an arc meet at its half angle, 1 / cos(h) times the radius out.
    // Placing the control there makes neighbouring curves join without a corner.
    double k = 1 / std::cos(h);
    double a = startAngle;
    std::vector<Point> points;
    points.reserve(2 * n + 1);
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    for (int i = 0; i < n; ++i) {
        a += h;
        points.push_back({cx + k * rx * std::cos(a), cy + k * ry * std::sin(a)});
        a += h;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

// ---- fitting and centring -----------------------------------------------

void GraphicUtil::fitToRange(runtime::DisplayObject& obj, double min, double max, bool vertical) {
    obj.setScaleX(1);
    obj.setScaleY(1);
    runtime::Rectangle r = obj.getRect(&obj);
    double s = (vertical ? r.height : r.width) / (max - min);
    obj.setScaleX(s);
    obj.setScaleY(s);
    // After scaling, the near edge lies r.x * s (or r.y * s) from the object's origin, so this
    // position puts that edge at min.
    if (vertical) obj.setY(min - r.y * s);
    else obj.setX(min - r.x * s);
}

void GraphicUtil::fitToRangeX(runtime::DisplayObject& obj, double min, double max) { fitToRange(obj, min, max, false); }
void GraphicUtil::fitToRangeY(runtime::DisplayObject& obj, double min, double max) { fitToRange(obj, min, max, true); }

void GraphicUtil::centerAxes(runtime::DisplayObject& obj, bool horizontal, bool vertical) {
    runtime::DisplayObjectContainer* parent = obj.parent();
    if (!parent) return;
    // Both rectangles are in the parent's coordinates, and both are measured before the object
    // moves, so the horizontal shift can't affect the vertical one.
    runtime::Rectangle b = obj.getBounds(parent);
    runtime::Rectangle p = parent->getBounds(parent);
    // Half the difference of the edge sums is the distance between the centres. A parent from 0 to
    // 100 and an object from 10 to 30 give (100 - 40) / 2 = 30, which moves the object to 40..60.
    if (horizontal) obj.setX(obj.x() + ((p.left() + p.right()) - (b.left() + b.right())) / 2);
    if (vertical) obj.setY(obj.y() + ((p.top() + p.bottom()) - (b.top() + b.bottom())) / 2);
}

void GraphicUtil::center(runtime::DisplayObject& obj) { centerAxes(obj, true, true); }
void GraphicUtil::centerX(runtime::DisplayObject& obj) { centerAxes(obj, true, false); }
void GraphicUtil::centerY(runtime::DisplayObject& obj) { centerAxes(obj, false, true); }

void GraphicUtil::centerOnX(runtime::DisplayObject& obj, double xpos) {
    runtime::Rectangle b = obj.getBounds(obj.parent());
    // The shift is the gap between xpos and the present centre. It is added to x because the
    // object's origin need not be at its centre or its left edge.
    obj.setX(obj.x() + xpos - (b.left() + b.right()) / 2);
}

void GraphicUtil::centerOnY(runtime::DisplayObject& obj, double ypos) {
    runtime::Rectangle b = obj.getBounds(obj.parent());
    obj.setY(obj.y() + ypos - (b.top() + b.bottom()) / 2);
}

// The cross product of l2 - l1 and p - l1: its sign tells the side, and 0 means on the line, or
// that l1 and l2 coincide. For l1 (0,0), l2 (1,0) and p (0,1) it is 1.
double GraphicUtil::getLineSide(const Vector2D& l1, const Vector2D& l2, const Vector2D& p) {
    return (l2.x - l1.x) * (p.y - l1.y) - (l2.y - l1.y) * (p.x - l1.x);
}

// ---- colour transforms --------------------------------------------------

runtime::ColorTransform GraphicUtil::cloneColorTransform(const runtime::ColorTransform& ct) { return ct; }

runtime::ColorTransform GraphicUtil::makeTargetColorTransform(uint32_t targetColor) {
    // The low byte is the strength, not an opacity. 0xFF000080 gives t = 128 / 255, about 0.502,
    // so the colour multipliers become about 0.498 and the red offset 128. Strength 0 leaves
    // colours as they are.
    double t = (targetColor & 0xFF) / 255.0;
    runtime::ColorTransform ct;
    ct.redMultiplier = ct.greenMultiplier = ct.blueMultiplier = 1 - t;
    ct.redOffset = ((targetColor >> 24) & 0xFF) * t;
    ct.greenOffset = ((targetColor >> 16) & 0xFF) * t;
    ct.blueOffset = ((targetColor >> 8) & 0xFF) * t;
    return ct;
}

// A negative determinant means mirroring. Flipping one axis (a = -1, d = 1) gives -1, while
// flipping both is a half turn, gives 1 and doesn't count.
bool GraphicUtil::isMatrixFlipped(const runtime::Matrix& m) { return m.a * m.d - m.b * m.c < 0; }

// ---- look-ups and dumps -------------------------------------------------

runtime::DisplayObject* GraphicUtil::findDisplayObjectByName(runtime::DisplayObject& root, const std::string& name) {
    auto* container = dynamic_cast<runtime::DisplayObjectContainer*>(&root);
    if (!container) return nullptr;
    // Direct children are tried before any deeper level, then the subtrees in child order. The
    // root's own name is not compared.
    if (runtime::DisplayObject* direct = container->getChildByName(name)) return direct;
    for (int i = 0; i < container->numChildren(); ++i)
        if (runtime::DisplayObject* found = findDisplayObjectByName(container->getChildAt(i), name)) return found;
    return nullptr;
}

namespace {
// The class name without its namespace: "Sprite", "AnimatedSprite".
std::string kindOf(const runtime::DisplayObject& obj) {
    const char* mangled = typeid(obj).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace

std::string GraphicUtil::getDisplayObjectDescription(const runtime::DisplayObject& obj) {
    // The bounds are in the object's own coordinates, so x and y in the text tell where its
    // content lies, not where it sits in its parent.
    runtime::Rectangle b = obj.getBounds(&obj);
    return "[object " + kindOf(obj) + "] \"" + obj.name() + "\" (x=" + Value(b.x).toString() +
           ", y=" + Value(b.y).toString() + ", w=" + Value(b.width).toString() + ", h=" + Value(b.height).toString() +
           ")";
}

// Writes the object before its children and indents by one more space per level. A container
// without children gets the same plain line as a leaf.
void GraphicUtil::dump(const runtime::DisplayObject& obj, const std::string& prefix, std::string& out) {
    out += prefix + getDisplayObjectDescription(obj);
    const auto* container = dynamic_cast<const runtime::DisplayObjectContainer*>(&obj);
    if (container && container->numChildren() > 0) {
        out += " " + std::to_string(container->numChildren()) + " children:\n";
        for (int i = 0; i < container->numChildren(); ++i) dump(container->getChildAt(i), prefix + " ", out);
    } else {
        out += "\n";
    }
}

std::string GraphicUtil::debugDisplayList(const runtime::DisplayObject& root) {
    std::string out;
    dump(root, "", out);
    return out;
}

runtime::DisplayObject* GraphicUtil::findDisplayObjectAtPoint(double sx, double sy) {
    std::vector<runtime::DisplayObject*> under = runtime::NativeApp::get().stage().getObjectsUnderPoint(Point{sx, sy});
    // The last object of the list is taken as the topmost.
    return under.empty() ? nullptr : under.back();
}

std::string GraphicUtil::probeDisplayList(double sx, double sy) {
    std::string out;
    // Walks from the hit object up through its parents. The line break is written before later
    // lines, so the text has none at its end, and a miss gives an empty string.
    for (const runtime::DisplayObject* obj = findDisplayObjectAtPoint(sx, sy); obj; obj = obj->parent()) {
        if (!out.empty()) out += "\n";
        out += getDisplayObjectDescription(*obj);
    }
    return out;
}

}  // namespace qob
