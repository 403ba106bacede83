#pragma once
// Engine helper functions.

#include "kivo/Matrix3D.h"
#include "kivo/Rectangle.h"

namespace kivo {

class KivoUtils {
public:
    // The smallest axis-aligned box holding the rectangle's four corners
    // transformed by `matrix` (top-left first, then top-right, bottom-right,
    // bottom-left).
    static Rectangle transformRect(const Matrix3D& matrix, const Rectangle& rect);
};

}  // namespace kivo
