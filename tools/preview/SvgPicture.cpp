/*
 * Opens one SVG through librsvg, keeps its handle and pixel size, and draws it into a cairo
 * context; since the constructor throws unless both are usable, render needs no check of its own
 * for them.
 */
#include "SvgPicture.h"

#include <librsvg/rsvg.h>

#include <stdexcept>

namespace assets {

SvgPicture::SvgPicture(const std::string& path) : path_(path) {
    GError* error = nullptr;
    handle_ = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle_) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error(path + ": not a readable SVG: " + msg);
    }
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle_, &w, &h) || w <= 0 || h <= 0) {
        // The destructor does not run when a constructor throws, so the handle is released here by
        // hand.
        g_object_unref(handle_);
        handle_ = nullptr;
        throw std::runtime_error(path + ": the SVG needs a width and height");
    }
    width_ = w;
    height_ = h;
}

SvgPicture::~SvgPicture() {
    if (handle_) g_object_unref(handle_);
}

void SvgPicture::render(cairo_t* cr) const {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(path_ + ": cannot draw: " + cairo_status_to_string(cairo_status(cr)));
    // The viewport equals the intrinsic size, so a 64 by 32 picture covers 64 by 32 user units and
    // further scaling comes from the context's transform.
    RsvgRectangle viewport{0, 0, width_, height_};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle_, cr, &viewport, &error)) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        throw std::runtime_error(path_ + ": rendering failed: " + msg + " (transform " + std::to_string(m.xx) + " " +
                                 std::to_string(m.yy) + ")");
    }
}

}  // namespace assets
