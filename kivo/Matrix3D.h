#pragma once
// A 4x4 matrix acting on column vectors, stored row by row. The engine's
// transforms are affine in x and y and leave z alone.

#include <array>
#include <cstddef>

namespace kivo {

struct Point {
    double x = 0;
    double y = 0;
};

class Matrix3D {
public:
    Matrix3D() = default;  // identity
    static Matrix3D translation(double x, double y, double z = 0);
    static Matrix3D scale(double x, double y, double z = 1);
    // Turns clockwise on screen (y pointing down) for positive degrees.
    static Matrix3D rotationZ(double degrees);

    double at(int row, int column) const { return m[static_cast<size_t>(row * 4 + column)]; }
    double& at(int row, int column) { return m[static_cast<size_t>(row * 4 + column)]; }
    // this x other: `other` applies first.
    Matrix3D operator*(const Matrix3D& other) const;
    Matrix3D& prepend(const Matrix3D& other) { return *this = *this * other; }
    bool isIdentity() const;
    // The point (x, y, 0, 1) transformed; z and w are dropped.
    Point transformPoint(double x, double y) const;
    // Rows as floats: the four vec4 constant registers of a program.
    void toRegisters(float out[16]) const;

    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace kivo
