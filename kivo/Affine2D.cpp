/*
 * Converts between six-value 2D transforms and 4x4 matrices, with x' = a*x + c*y + tx and y' = b*x
 * + d*y + ty.
 */
#include "kivo/Affine2D.h"

namespace kivo {

Affine2D Affine2D::fromMatrix(const Matrix3D& m) {
    return {static_cast<float>(m.at(0, 0)), static_cast<float>(m.at(1, 0)), static_cast<float>(m.at(0, 1)),
            static_cast<float>(m.at(1, 1)), static_cast<float>(m.at(0, 3)), static_cast<float>(m.at(1, 3))};
}

void Affine2D::toRegisters(float out[16]) const {
    // Laid out row by row, so the translation lands in out[3] and out[7].
    const float rows[16] = {a, c, 0, tx, b, d, 0, ty, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) out[i] = rows[i];
}

Matrix3D Affine2D::toMatrix3D() const {
    Matrix3D m;
    m.at(0, 0) = a;
    m.at(0, 1) = c;
    m.at(0, 3) = tx;
    m.at(1, 0) = b;
    m.at(1, 1) = d;
    m.at(1, 3) = ty;
    return m;
}

}  // namespace kivo
