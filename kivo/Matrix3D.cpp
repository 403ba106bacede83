/*
 * Builds and combines 4x4 matrices; the factories start from the identity of a default Matrix3D
 * and overwrite only the cells they need, and a product applies its right-hand matrix first.
 */
#include "kivo/Matrix3D.h"

#include <cmath>
#include <numbers>

namespace kivo {

Matrix3D Matrix3D::translation(double x, double y, double z) {
    Matrix3D t;
    t.at(0, 3) = x;
    t.at(1, 3) = y;
    t.at(2, 3) = z;
    return t;
}

Matrix3D Matrix3D::scale(double x, double y, double z) {
    Matrix3D s;
    s.at(0, 0) = x;
    s.at(1, 1) = y;
    s.at(2, 2) = z;
    return s;
}

Matrix3D Matrix3D::rotationZ(double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    Matrix3D t;
    t.at(0, 0) = c;
    // For 90 degrees the point (1, 0) goes to about (0, 1), which is downward on screen.
    t.at(0, 1) = -s;
    t.at(1, 0) = s;
    t.at(1, 1) = c;
    return t;
}

Matrix3D Matrix3D::operator*(const Matrix3D& o) const {
    Matrix3D r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.at(i, j) = at(i, 0) * o.at(0, j) + at(i, 1) * o.at(1, j) + at(i, 2) * o.at(2, j) + at(i, 3) * o.at(3, j);
        }
    }
    return r;
}

// Compares exactly, so a rotation by 360 degrees, whose sine is not quite 0, does not count as
// identity.
bool Matrix3D::isIdentity() const { return m == Matrix3D().m; }

Point Matrix3D::transformPoint(double x, double y) const {
    return {at(0, 0) * x + at(0, 1) * y + at(0, 3), at(1, 0) * x + at(1, 1) * y + at(1, 3)};
}

void Matrix3D::toRegisters(float out[16]) const {
    for (size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
}

}  // namespace kivo
