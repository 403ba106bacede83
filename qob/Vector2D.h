#pragma once
// A mutable 2D vector, used by the vector-image code. Operations named
// add/subtract/interpolateTo/clone make new vectors; incrementBy,
// decrementBy, scaleBy, negate and normalize change this one. It declares
// its fields for debugging dumps.

#include <string>

#include "qob/Reflectable.h"
#include "runtime/geom/Point.h"
#include "runtime/geom/Vector3D.h"

namespace qob {

class Vector2D : public Reflectable {
public:
    explicit Vector2D(double X = 0, double Y = 0) : x(X), y(Y) {}
    Vector2D(const Vector2D&) = default;
    Vector2D& operator=(const Vector2D&) = default;

    // Declares x, y, XAXIS and YAXIS.
    static const ClassInfo Class;
    const ClassInfo& classInfo() const override { return Class; }

    double x;
    double y;

    // Shared instances (1, 0) and (0, 1). They are ordinary mutable objects:
    // callers must not change them.
    static Vector2D XAXIS;
    static Vector2D YAXIS;

    // atan2(b) - atan2(a), not normalised.
    static double angleBetween(const Vector2D& a, const Vector2D& b);
    static double distance(const Vector2D& a, const Vector2D& b);
    static double distanceSqr(const Vector2D& a, const Vector2D& b);

    double length() const;
    double lengthSquared() const { return x * x + y * y; }

    Vector2D add(const Vector2D& a) const { return Vector2D(x + a.x, y + a.y); }
    Vector2D subtract(const Vector2D& a) const { return Vector2D(x - a.x, y - a.y); }
    void incrementBy(const Vector2D& a);
    void decrementBy(const Vector2D& a);
    void scaleBy(double a);
    void negate();
    // Divides by the length and returns the former length; a zero vector
    // becomes NaN in both components.
    double normalize();
    double angleOf() const;
    double dotProduct(const Vector2D& a) const { return x * a.x + y * a.y; }
    bool equals(const Vector2D& toCompare) const;
    // Both differences strictly inside (-tolerance, tolerance).
    bool nearEquals(const Vector2D& toCompare, double tolerance) const;
    Vector2D interpolateTo(const Vector2D& dest, double factor) const;
    Vector2D clone() const { return Vector2D(x, y); }
    // "Vector2D(x,y)" with the numbers in their shortest text form.
    std::string toString() const override;
    runtime::Point toPoint() const { return {x, y}; }
    runtime::Vector3D toVector3D() const { return {x, y, 0, 0}; }
};

}  // namespace qob
