#pragma once
// A 2D point of the runtime's geometry (display list, hit tests, vectors).

namespace runtime {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace runtime
