#pragma once
// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
// concat(m) applies m after this transform.

#include "runtime/display/Point.h"
#include "runtime/display/Rectangle.h"

namespace runtime {

class Matrix {
public:
    Matrix() = default;
    Matrix(double a, double b, double c, double d, double tx, double ty) : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}

    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    void identity() { *this = Matrix(); }
    void concat(const Matrix& m);
    // Returns false (and leaves the matrix unchanged) when it cannot be inverted.
    bool invert();
    Matrix inverted() const;
    void rotate(double radians);
    void scale(double sx, double sy);
    void translate(double dx, double dy);
    // scale, rotate, then translate.
    void createBox(double scaleX, double scaleY, double rotation = 0, double tx = 0, double ty = 0);
    // The matrix that maps the 1638.4-unit gradient square onto the box.
    void createGradientBox(double width, double height, double rotation = 0, double tx = 0, double ty = 0);
    Point transformPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point deltaTransformPoint(const Point& p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // The bounding box of the transformed rectangle's corners.
    Rectangle transformRect(const Rectangle& r) const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const Matrix&) const = default;
};

// (this then m): the product used to walk from a child up to its ancestors.
inline Matrix operator*(const Matrix& first, const Matrix& then) {
    Matrix r = first;
    r.concat(then);
    return r;
}

}  // namespace runtime
