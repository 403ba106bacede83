#pragma once
// A 2D point in some object's space.

namespace runtime {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace runtime
