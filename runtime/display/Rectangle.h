#pragma once
// An axis-aligned rectangle; an empty one (zero width or height) adds
// nothing to a union.

#include <algorithm>
#include <initializer_list>

namespace runtime {

struct Rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    Rectangle unionWith(const Rectangle& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
    // The bounds of the four corners mapped by `transform` (x, y -> a point
    // with x and y): what the rectangle covers after any affine transform.
    // The one routine for the display list's and the engine's matrices.
    template <class Transform>
    Rectangle transformedBounds(Transform&& transform) const {
        const auto first = transform(left(), top());
        double l = first.x, t = first.y, r = first.x, b = first.y;
        for (const auto& p : {transform(right(), top()), transform(right(), bottom()), transform(left(), bottom())}) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        return {l, t, r - l, b - t};
    }
    bool operator==(const Rectangle&) const = default;
};

}  // namespace runtime
