#pragma once
// A 3D vector of the runtime's geometry; w is the homogeneous component.

namespace runtime {

struct Vector3D {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;
    bool operator==(const Vector3D&) const = default;
};

}  // namespace runtime
