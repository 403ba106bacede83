#include "kivo/KivoUtils.h"

#include <algorithm>

namespace kivo {

Rectangle KivoUtils::transformRect(const Matrix3D& matrix, const Rectangle& rect) {
    const Point corners[4] = {matrix.transformPoint(rect.left(), rect.top()),
                              matrix.transformPoint(rect.right(), rect.top()),
                              matrix.transformPoint(rect.right(), rect.bottom()),
                              matrix.transformPoint(rect.left(), rect.bottom())};
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace kivo
