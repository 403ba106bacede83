#pragma once
// Image surfaces of the browser's drawing interface: 32-bit premultiplied
// pixels in the program's memory and a canvas of the page beside them, each
// brought up to date from the other when it is needed.

#include <cairo.h>

namespace canvasSurface {

// The page's number for the surface's canvas (made on first use).
int canvasOf(cairo_surface_t* surface);
// The canvas is about to be drawn on, or drawn from: it gets the pixels first if they changed.
void prepareForDrawing(cairo_surface_t* surface);
void prepareAsSource(cairo_surface_t* surface);
// The canvas was drawn on: the pixels are behind until the next flush.
void drawnOn(cairo_surface_t* surface);
void retain(cairo_surface_t* surface);
void release(cairo_surface_t* surface);

}  // namespace canvasSurface

namespace canvasText {

// What text drawn by `cr` needs: its canvas (made ready for drawing), the
// transformation, the current point in device space and the source colour.
// False without a current point.
bool drawContext(cairo_t* cr, int& canvas, cairo_matrix_t& ctm, double& deviceX, double& deviceY, double rgba[4]);
// Marks the drawing canvas of `cr` as drawn on.
void drawn(cairo_t* cr);

}  // namespace canvasText
