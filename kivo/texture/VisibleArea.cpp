#include "kivo/texture/VisibleArea.h"

#include <algorithm>

namespace kivo {

namespace {

// The texels [x0, x1) x [y0, y1) of a page, all known to lie inside it.
struct Texels {
    const uint32_t* pixels;
    int stride;
    bool rowClear(int row, int x0, int x1) const {
        const uint32_t* p = pixels + static_cast<size_t>(row) * static_cast<size_t>(stride);
        return std::all_of(p + x0, p + x1, [](uint32_t texel) { return texel == 0; });
    }
    bool columnClear(int column, int y0, int y1) const {
        for (int row = y0; row < y1; ++row) {
            if (pixels[static_cast<size_t>(row) * static_cast<size_t>(stride) + static_cast<size_t>(column)] != 0) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

VisibleArea VisibleArea::of(const uint32_t* pixels, int pageWidth, int pageHeight, int x, int y, int width,
                            int height) {
    if (!pixels || width <= 0 || height <= 0) return {};
    // The rectangle and its ring, inside the page.
    const int x0 = std::max(x - 1, 0), y0 = std::max(y - 1, 0);
    const int x1 = std::min(x + width + 1, pageWidth), y1 = std::min(y + height + 1, pageHeight);
    if (x0 >= x1 || y0 >= y1) return {};
    const Texels texels{pixels, pageWidth};
    int top = y0;
    while (top < y1 && texels.rowClear(top, x0, x1)) ++top;
    if (top == y1) return {0, 0, 0, 0};
    int bottom = y1;
    while (texels.rowClear(bottom - 1, x0, x1)) --bottom;
    int left = x0;
    while (texels.columnClear(left, top, bottom)) ++left;
    int right = x1;
    while (texels.columnClear(right - 1, top, bottom)) --right;
    // One texel more on each side, as far as the rectangle reaches; past
    // the page's edge, sampling repeats the edge's texels, so a lit edge
    // reaches to the rectangle's side.
    left = left == 0 ? x : std::max(left - 1, x);
    top = top == 0 ? y : std::max(top - 1, y);
    right = right == pageWidth ? x + width : std::min(right + 1, x + width);
    bottom = bottom == pageHeight ? y + height : std::min(bottom + 1, y + height);
    if (left >= right || top >= bottom) return {0, 0, 0, 0};
    const auto fraction = [](int at, int start, int size) { return static_cast<float>(at - start) / size; };
    return {fraction(left, x, width), fraction(top, y, height), fraction(right, x, width), fraction(bottom, y, height)};
}

}  // namespace kivo
