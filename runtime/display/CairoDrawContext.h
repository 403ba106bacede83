#pragma once
// The display list's drawing context as the renderer sees it, and owning
// handles for the cairo and Pango objects the renderer makes: each is freed
// by its destructor, so an exception between making and freeing one leaks
// nothing. Included by the runtime's display sources only.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

#include "runtime/display/DrawContext.h"

namespace runtime {

struct DrawContext {
    cairo_t* cairo;
};

struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

struct PangoDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, PangoDeleter>;

// The context's current source, or none while the context is in an error
// state (a matrix from a damaged file that cannot be inverted, say): cairo
// then answers each cairo_get_source with a new pattern that nobody frees.
inline cairo_pattern_t* currentSource(cairo_t* cr) {
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? cairo_get_source(cr) : nullptr;
}

}  // namespace runtime
