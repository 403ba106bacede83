/*
 * Composes, inverts and builds affine transforms in place. Scaling and rotation go through concat,
 * so each new step acts after what the matrix already holds.
 */
#include "runtime/display/Matrix.h"

#include <algorithm>
#include <cmath>

namespace runtime {

void Matrix::concat(const Matrix& m) {
    // Built whole before assigning, because the terms read the old fields and m may be this same
    // matrix.
    Matrix r(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx,
             tx * m.b + ty * m.d + m.ty);
    *this = r;
}

bool Matrix::invert() {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return false;
    Matrix r(d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det);
    *this = r;
    return true;
}

Matrix Matrix::inverted() const {
    Matrix m = *this;
    // The result of invert() is dropped, so a singular matrix comes back as an unchanged copy.
    m.invert();
    return m;
}

void Matrix::rotate(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    concat(Matrix(cs, sn, -sn, cs, 0, 0));
}

void Matrix::scale(double sx, double sy) { concat(Matrix(sx, 0, 0, sy, 0, 0)); }

void Matrix::translate(double dx, double dy) {
    tx += dx;
    ty += dy;
}

void Matrix::createBox(double scaleX, double scaleY, double rotation, double x, double y) {
    identity();
    scale(scaleX, scaleY);
    rotate(rotation);
    translate(x, y);
}

void Matrix::createGradientBox(double width, double height, double rotation, double x, double y) {
    // The square is centred on the origin, hence the half-size offset: with width 200, x 10 and no
    // rotation, -819.2 maps to -100 + 110 = 10.
    createBox(width / 1638.4, height / 1638.4, rotation, x + width / 2, y + height / 2);
}

Rectangle Matrix::transformRect(const Rectangle& r) const {
    return r.transformedBounds([this](double x, double y) { return transformPoint({x, y}); });
}

}  // namespace runtime
