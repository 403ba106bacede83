#pragma once
// A 2D affine transform in single precision: the point (x, y) goes to
// (a x + c y + tx, b x + d y + ty). Drawing composes one per object and
// frame; six floats and twelve multiplies do what a 4x4 matrix of doubles
// did with sixty-four, and the GPU reads floats anyway. Queries that
// callers see (bounds, point conversion, touch tests) keep Matrix3D.

#include "kivo/Matrix3D.h"

namespace kivo {

struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D translation(double x, double y) {
        return {1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
    }
    static Affine2D scale(double x, double y) { return {static_cast<float>(x), 0, 0, static_cast<float>(y), 0, 0}; }
    // The x and y rows of a matrix (its z and w rows are left alone).
    static Affine2D fromMatrix(const Matrix3D& m);

    // this x other: `other` applies first.
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float mapX(float x, float y) const { return a * x + c * y + tx; }
    float mapY(float x, float y) const { return b * x + d * y + ty; }
    bool operator==(const Affine2D&) const = default;
    // As the four vec4 constant registers of a program (rows of the 4x4
    // matrix that leaves z alone).
    void toRegisters(float out[16]) const;
    Matrix3D toMatrix3D() const;
};

}  // namespace kivo
