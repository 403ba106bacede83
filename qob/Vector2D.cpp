/*
 * Does the arithmetic of a two-component vector in plain doubles and declares its fields for
 * dumps. Nothing is cached: lengths and angles are worked out from x and y at each call, so both
 * may be written freely. The shared axes are static objects that a Value points to without a use
 * count.
 */
#include "qob/Vector2D.h"

#include <cmath>

#include "qob/NumberConvert.h"

namespace qob {

Vector2D Vector2D::XAXIS(1, 0);
Vector2D Vector2D::YAXIS(0, 1);

namespace {

// The shared axes live for the whole run: a Value refers to them without owning them.
Value sharedAxis(Vector2D& axis) { return Value(std::shared_ptr<Vector2D>(std::shared_ptr<void>(), &axis)); }

}  // namespace

// The axes are given as functions, so the Value is made when one is called and refers to the live
// object, not to a copy.
const ClassInfo Vector2D::Class = ClassInfo("qob::Vector2D")
                                      .field("x", "Number", &Vector2D::x)
                                      .field("y", "Number", &Vector2D::y)
                                      .staticField("XAXIS", "qob::Vector2D", [] { return sharedAxis(XAXIS); })
                                      .staticField("YAXIS", "qob::Vector2D", [] { return sharedAxis(YAXIS); });

double Vector2D::angleBetween(const Vector2D& a, const Vector2D& b) {
    // The result can lie outside -pi to pi: from 170 degrees to -170 degrees it is -340 degrees,
    // not 20.
    return std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
}

double Vector2D::distance(const Vector2D& a, const Vector2D& b) { return std::sqrt(distanceSqr(a, b)); }

double Vector2D::distanceSqr(const Vector2D& a, const Vector2D& b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

double Vector2D::length() const { return std::sqrt(x * x + y * y); }

void Vector2D::incrementBy(const Vector2D& a) {
    x += a.x;
    y += a.y;
}

void Vector2D::decrementBy(const Vector2D& a) {
    x -= a.x;
    y -= a.y;
}

void Vector2D::scaleBy(double a) {
    x *= a;
    y *= a;
}

void Vector2D::negate() {
    x = -x;
    y = -y;
}

double Vector2D::normalize() {
    // Taken before x changes, since both divisions need the old length: (3, 4) becomes (0.6, 0.8)
    // and 5 is returned.
    double len = length();
    x /= len;  // 0 / 0 gives NaN for the zero vector, as intended
    y /= len;
    return len;
}

double Vector2D::angleOf() const { return std::atan2(y, x); }

bool Vector2D::equals(const Vector2D& toCompare) const { return x == toCompare.x && y == toCompare.y; }

bool Vector2D::nearEquals(const Vector2D& toCompare, double tolerance) const {
    double dx = x - toCompare.x, dy = y - toCompare.y;
    // The bounds are exclusive, so a tolerance of 0 fails even for identical vectors.
    return dx > -tolerance && dx < tolerance && dy > -tolerance && dy < tolerance;
}

Vector2D Vector2D::interpolateTo(const Vector2D& dest, double factor) const {
    // The factor is not clamped: from (0, 0) to (10, 20), 0.25 gives (2.5, 5) and 2 gives (20,
    // 40), beyond dest.
    return Vector2D(x + (dest.x - x) * factor, y + (dest.y - y) * factor);
}

std::string Vector2D::toString() const { return "Vector2D(" + numberToString(x) + "," + numberToString(y) + ")"; }

}  // namespace qob
