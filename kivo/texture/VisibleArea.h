#pragma once
// The part of a texture's rectangle that can show anything, as fractions of
// the rectangle: its texels that are not fully clear (all four bytes zero),
// grown by one texel on each side for the reach of linear filtering, and
// kept inside the rectangle. The texels in a one-texel ring around the
// rectangle count too, since filtering at its edges reads them.
//
// An image drawn with source-over blending (a source factor of one or of
// source alpha, a destination factor of one minus source alpha) leaves a
// pixel as it was wherever every texel it samples is clear, so drawing only
// this part gives the same picture and spares the rasteriser the clear
// margins of sprites.

#include <cstdint>

namespace kivo {

struct VisibleArea {
    float left = 0, top = 0, right = 1, bottom = 1;

    bool whole() const { return left == 0 && top == 0 && right == 1 && bottom == 1; }
    bool empty() const { return !(left < right && top < bottom); }

    // `pixels` holds a page of pageWidth x pageHeight 32-bit texels, rows
    // from the top; (x, y, width, height) is the rectangle in texels.
    static VisibleArea of(const uint32_t* pixels, int pageWidth, int pageHeight, int x, int y, int width, int height);
};

}  // namespace kivo
