#pragma once
// A premultiplied ARGB image in memory (cairo's pixel layout, one 32-bit
// value per pixel), with the two things a texture page needs: copying a
// picture in with its edge pixels extruded, and the page's bytes in the
// file's order (blue, green, red, alpha).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <cairo.h>

namespace swgpack {

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // row by row, premultiplied 0xAARRGGBB

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    // Copies the pixels of an image surface (which it flushes).
    static Bitmap fromSurface(cairo_surface_t* surface);

    // Places `picture` with its top-left at (x, y) and repeats its outermost
    // rows and columns `border` pixels outward, so linear filtering at the
    // picture's edge never reaches a neighbour's pixels.
    void blitExtruded(const Bitmap& picture, int x, int y, int border);

    // Blue, green, red, alpha per pixel, whatever the host's byte order.
    std::vector<uint8_t> bgraBytes() const;
};

// Owns a cairo image surface and a context drawing into it.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* context() const { return cr_; }
    Bitmap bitmap() const { return Bitmap::fromSurface(surface_); }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace swgpack
