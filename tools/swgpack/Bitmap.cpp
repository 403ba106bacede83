/*
 * Moves pixels between cairo surfaces, packed 32-bit bitmaps and the byte order stored in files. A
 * Canvas is drawn on through its context, its bitmap() copies the result out, and blitExtruded()
 * then places such copies on a larger page.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace swgpack {

Bitmap Bitmap::fromSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Bitmap out(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo's stride may be wider than four bytes per pixel, whereas
    // Bitmap rows are packed.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[size_t(y) * size_t(out.width)], data + size_t(y) * size_t(stride),
                    size_t(out.width) * 4);
    return out;
}

// A 2x2 picture at (4, 4) with border 1 covers pixels 3 to 6 on both axes. Clamping the source
// position repeats the nearest edge pixel, corners included; targets outside this bitmap are
// skipped.
void Bitmap::blitExtruded(const Bitmap& picture, int x, int y, int border) {
    if (picture.width == 0 || picture.height == 0) return;
    for (int dy = -border; dy < picture.height + border; ++dy) {
        const int py = y + dy;
        if (py < 0 || py >= height) continue;
        const int sy = std::clamp(dy, 0, picture.height - 1);
        for (int dx = -border; dx < picture.width + border; ++dx) {
            const int px = x + dx;
            if (px < 0 || px >= width) continue;
            at(px, py) = picture.at(std::clamp(dx, 0, picture.width - 1), sy);
        }
    }
}

std::vector<uint8_t> Bitmap::bgraBytes() const {
    std::vector<uint8_t> out(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        out[i * 4 + 0] = uint8_t(p);
        out[i * 4 + 1] = uint8_t(p >> 8);
        out[i * 4 + 2] = uint8_t(p >> 16);
        out[i * 4 + 3] = uint8_t(p >> 24);
    }
    return out;
}

// Sizes below 1 are raised to 1. A failed surface passes its error on to the context, so one
// status check covers both.
Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))),
      cr_(cairo_create(surface_)) {
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        const std::string why = cairo_status_to_string(cairo_status(cr_));
        // The destructor does not run when a constructor throws, so both handles are released
        // here, after the status text was copied.
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                                 " canvas: " + why);
    }
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

}  // namespace swgpack
