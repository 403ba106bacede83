// The display list's drawing interface (cairo's, runtime/web/include/cairo.h)
// on the browser's 2D canvas. Each image surface has a canvas beside its
// pixels; drawing goes to the canvas, and the pixels are brought up to date
// when the surface is flushed (and the canvas when they were changed), so
// the display list composites its frame over the GPU layers as on the
// desktop. Paths are kept here in device space, as cairo keeps them, and
// handed to the canvas at each fill, stroke, clip or hit test.
#include <emscripten.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/web/display/CanvasSurface.h"

namespace {

// Each number is stored as a double in the context's path and is followed by its points: one for
// MOVE and LINE, three for CURVE, none for CLOSE. The page receives the same array, so the values
// are part of what is passed to it.
enum PathOp { MOVE = 0, LINE = 1, CURVE = 2, CLOSE = 3 };
// Passed to the page as the first number of the paint description. It also decides which of a
// pattern's fields count.
enum PatternKind { COLOR = 0, SURFACE = 1, LINEAR = 2, RADIAL = 3 };

// What cairo_save copies and cairo_restore brings back. The path is not in here, so it outlives a
// restore, and neither is the clip, which the canvas keeps in its own state.
struct State {
    cairo_matrix_t ctm{1, 0, 0, 1, 0, 0};
    // Each State, current or saved, holds one counted reference to its source. Copying a State
    // does not add one, so the copier must.
    cairo_pattern_t* source = nullptr;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    double lineWidth = 2;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miter = 10;
};

}  // namespace

// Shared by reference count: it starts at one for whoever creates it, and cairo_pattern_destroy
// deletes it when the last reference goes. It holds a reference to its surface in turn.
struct _cairo_pattern {
    int refs = 1;
    PatternKind kind = COLOR;
    double rgba[4] = {0, 0, 0, 1};
    cairo_surface_t* surface = nullptr;
    // A linear gradient uses the first four as x0, y0, x1, y1; a radial one uses all six as centre
    // and radius, twice.
    double geometry[6] = {};
    std::vector<double> stops;  // offset, r, g, b, a
    // Maps user space to pattern space, so describePaint has to invert it to place the pattern.
    cairo_matrix_t matrix{1, 0, 0, 1, 0, 0};
    cairo_extend_t extend = CAIRO_EXTEND_NONE;
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
};

struct _cairo {
    cairo_surface_t* target = nullptr;
    // As cairo: a matrix that cannot be inverted puts the context in an
    // error state, in which it draws nothing more.
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    // Each entry owns its surface, and cairo_push_group also adds an entry to `saved` for it.
    std::vector<cairo_surface_t*> groups;  // pushed groups, innermost last
    State state;
    std::vector<State> saved;
    // Points are transformed as they are added, so a later change of the CTM does not move them.
    std::vector<double> path;  // op code, then its device-space points
    bool hasPoint = false;
    // Both points are in device space: where the current subpath began, to which closing returns,
    // and the current point.
    double startX = 0, startY = 0, lastX = 0, lastY = 0;
};

struct _cairo_font_options {
    cairo_hint_metrics_t hintMetrics = CAIRO_HINT_METRICS_DEFAULT;
};

namespace {

// The paint description handed to the page, reused: see gulpoCanvasPaintStyle.
std::vector<double>& paintDescription() {
    // describePaint resizes this and draw may append to it, so a pointer into it is good only
    // until the next description is built.
    static std::vector<double> paintData(64);
    return paintData;
}

// These two keep the canvas's own state stack, clip included, in step with the states saved here.
// Each save needs its restore on the same canvas.
EM_JS(void, gulpoCanvasSave, (int canvas), { Module.gulpoCanvas.get(canvas).ctx.save(); });
EM_JS(void, gulpoCanvasRestore, (int canvas), { Module.gulpoCanvas.get(canvas).ctx.restore(); });
// what: 0 fill, 1 stroke, 2 clip, 3 paint, 4 hit test of the fill, 5 hit test of the stroke.
EM_JS(int, gulpoCanvasDraw,
      (int canvas, int what, const double* path, int pathLength, const double* paintData, double hitX, double hitY),
      { return Module.gulpoCanvas.draw(canvas, what, path, pathLength, paintData, hitX, hitY); });

// The innermost pushed group if there is one, else the context's own surface. The answer changes
// when a group is pushed or popped, so the order of calls around those steps matters.
cairo_surface_t* drawTarget(cairo_t* cr) { return cr->groups.empty() ? cr->target : cr->groups.back(); }

// Both results are worked out before either is stored, because the new y still needs the old x.
void transformPoint(const cairo_matrix_t& m, double& x, double& y) {
    const double tx = m.xx * x + m.xy * y + m.x0;
    const double ty = m.yx * x + m.yy * y + m.y0;
    x = tx;
    y = ty;
}

void retain(cairo_pattern_t* p) {
    if (p) ++p->refs;
}

// Writes what the canvas needs to paint with the current source into paintDescription().
const double* describePaint(cairo_t* cr, double alpha) {
    // Layout: 0 kind, 1-4 colour, 5 source canvas, 6 extend, 7 filter, 8-13 geometry, 14-19
    // matrix, 20 alpha, 21 operator, 22 number of stops, 23 fill rule, then five numbers for each
    // stop from 24 on. Two stops make it 34 long.
    std::vector<double>& s = paintDescription();
    const State& st = cr->state;
    const cairo_pattern_t* p = st.source;
    const size_t stops = p ? p->stops.size() / 5 : 0;
    // Zeroes every slot, so nothing of the previous paint is left in those this kind does not
    // fill.
    s.assign(24 + stops * 5, 0.0);
    s[0] = p ? p->kind : COLOR;
    if (!p || p->kind == COLOR) {
        // With no source at all the colour is opaque black.
        for (int i = 0; i < 4; ++i) s[1 + i] = p ? p->rgba[i] : (i == 3 ? 1 : 0);
    }
    if (p && p->kind == SURFACE && p->surface) {
        s[5] = canvasSurface::canvasOf(p->surface);
        s[6] = p->extend;
        s[7] = p->filter;
    }
    if (p) std::memcpy(&s[8], p->geometry, sizeof p->geometry);
    // The pattern's space to device space: the CTM after the inverse of the pattern matrix.
    cairo_matrix_t inverse = p ? p->matrix : cairo_matrix_t{1, 0, 0, 1, 0, 0};
    // A pattern matrix that cannot be inverted counts as the identity here; it does not put the
    // context in its error state.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) inverse = {1, 0, 0, 1, 0, 0};
    cairo_matrix_t toDevice;
    // For a surface set at (10, 20) the pattern matrix moves by (-10, -20) and its inverse by (10,
    // 20). Under a CTM that scales by 2 the surface's corner then lands at device (20, 40).
    cairo_matrix_multiply(&toDevice, &inverse, &st.ctm);
    // The order in which a canvas transform takes its six numbers.
    const double m[6] = {toDevice.xx, toDevice.yx, toDevice.xy, toDevice.yy, toDevice.x0, toDevice.y0};
    std::memcpy(&s[14], m, sizeof m);
    s[20] = alpha;
    s[21] = st.op;
    s[22] = static_cast<double>(stops);
    s[23] = st.fillRule;
    if (stops) std::memcpy(&s[24], p->stops.data(), p->stops.size() * sizeof(double));
    return s.data();
}

// Every fill, stroke, clip, paint and hit test comes through here; `what` is the code listed at
// gulpoCanvasDraw. The hit point must already be in device space. The result is the page's answer,
// or 0 when the context is in its error state.
int draw(cairo_t* cr, int what, double alpha = 1, double hitX = 0, double hitY = 0) {
    if (cr->status != CAIRO_STATUS_SUCCESS) return 0;
    cairo_surface_t* target = drawTarget(cr);
    // The target and a source surface are both made ready before the page is called, since the
    // page works on their canvases and not on their pixels.
    canvasSurface::prepareForDrawing(target);
    if (cr->state.source && cr->state.source->kind == SURFACE && cr->state.source->surface)
        canvasSurface::prepareAsSource(cr->state.source->surface);
    std::vector<double>& paintData = paintDescription();
    describePaint(cr, alpha);
    if (what == 1 || what == 5) {
        // The stroke is drawn in user space, so its width follows the CTM.
        const State& st = cr->state;
        // Ten more numbers after the stops, at 24 to 33 when there are none. They must be added
        // after describePaint, which sets the length of the vector anew.
        paintData.insert(paintData.end(), {st.lineWidth, static_cast<double>(st.cap), static_cast<double>(st.join),
                                           st.miter, st.ctm.xx, st.ctm.yx, st.ctm.xy, st.ctm.yy, st.ctm.x0, st.ctm.y0});
    }
    const int result = gulpoCanvasDraw(canvasSurface::canvasOf(target), what, cr->path.data(),
                                       static_cast<int>(cr->path.size()), paintData.data(), hitX, hitY);
    // The hit tests, 4 and 5, leave the surface as it was, so only the codes up to 3 are reported
    // as drawing.
    if (what <= 3) canvasSurface::drawnOn(target);
    return result;
}

}  // namespace

extern "C" {

// The context keeps its own reference to the target until cairo_destroy.
cairo_t* cairo_create(cairo_surface_t* target) {
    auto* cr = new _cairo;
    cr->target = target;
    canvasSurface::retain(target);
    // Turned into a plain colour at once; the pattern's default colour makes the first source
    // opaque black. The state takes over the reference from the creation.
    cr->state.source = cairo_pattern_create_linear(0, 0, 0, 0);
    cr->state.source->kind = COLOR;
    canvasSurface::prepareForDrawing(target);
    // The bottom of this context's stack on the canvas, undone in cairo_destroy, so that its clips
    // do not stay on the surface for the next context.
    gulpoCanvasSave(canvasSurface::canvasOf(target));
    return cr;
}

cairo_status_t cairo_status(cairo_t* cr) { return cr ? cr->status : CAIRO_STATUS_SUCCESS; }

void cairo_destroy(cairo_t* cr) {
    if (!cr) return;
    while (!cr->groups.empty()) cairo_pop_group_to_source(cr);
    while (!cr->saved.empty()) cairo_restore(cr);
    // Undoes the save made in cairo_create, so it comes after the groups and saved states above it
    // are gone. The target is released only afterwards because its canvas is still needed here.
    gulpoCanvasRestore(canvasSurface::canvasOf(cr->target));
    cairo_pattern_destroy(cr->state.source);
    canvasSurface::release(cr->target);
    delete cr;
}

// The saved copy and the current state now point to the same source, hence the extra reference.
void cairo_save(cairo_t* cr) {
    cr->saved.push_back(cr->state);
    retain(cr->state.source);
    gulpoCanvasSave(canvasSurface::canvasOf(drawTarget(cr)));
}

void cairo_restore(cairo_t* cr) {
    // An unmatched restore is ignored; passing it on would undo the canvas save that belongs to
    // cairo_create.
    if (cr->saved.empty()) return;
    // The current state's reference is dropped, and the one held by the saved copy moves into the
    // state with it, so none is added.
    cairo_pattern_destroy(cr->state.source);
    cr->state = cr->saved.back();
    cr->saved.pop_back();
    gulpoCanvasRestore(canvasSurface::canvasOf(drawTarget(cr)));
}

// The save comes before the group is pushed, so it lands on the outer canvas;
// cairo_pop_group_to_source restores that canvas after removing the group.
void cairo_push_group(cairo_t* cr) {
    cairo_save(cr);
    cairo_surface_t* target = drawTarget(cr);
    // The group is as large as the surface beneath it, so device coordinates mean the same on both
    // and the CTM and path carry over unchanged.
    cairo_surface_t* group = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(target),
                                                        cairo_image_surface_get_height(target));
    cr->groups.push_back(group);
    canvasSurface::prepareForDrawing(group);
    gulpoCanvasSave(canvasSurface::canvasOf(group));
}

// States saved inside the group must be restored before this call, since the restore here takes
// the newest saved state, which has to be the one from cairo_push_group. Without a group nothing
// happens.
void cairo_pop_group_to_source(cairo_t* cr) {
    if (cr->groups.empty()) return;
    cairo_surface_t* group = cr->groups.back();
    gulpoCanvasRestore(canvasSurface::canvasOf(group));
    // The group must be off the list before cairo_restore, which would otherwise restore the
    // group's canvas instead of the outer one.
    cr->groups.pop_back();
    cairo_restore(cr);
    // The group is in device space: its pattern maps user space there.
    cairo_pattern_t* p = cairo_pattern_create_for_surface(group);
    // Has to be the CTM after the restore. describePaint multiplies its inverse by that same CTM,
    // which gives the identity, so the group's pixels land where they were drawn: a scale of 2
    // becomes 0.5 times 2.
    p->matrix = cr->state.ctm;
    // The pattern holds its own reference to the group by now, so the one from the creation can
    // go.
    cairo_surface_destroy(group);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

cairo_surface_t* cairo_get_group_target(cairo_t* cr) { return drawTarget(cr); }

void cairo_set_operator(cairo_t* cr, cairo_operator_t op) { cr->state.op = op; }

void cairo_set_source(cairo_t* cr, cairo_pattern_t* source) {
    // Retained before the old source is dropped, so that setting the source already in use cannot
    // delete it in between.
    retain(source);
    cairo_pattern_destroy(cr->state.source);
    cr->state.source = source;
}

void cairo_set_source_rgb(cairo_t* cr, double red, double green, double blue) {
    cairo_set_source_rgba(cr, red, green, blue, 1);
}

void cairo_set_source_rgba(cairo_t* cr, double red, double green, double blue, double alpha) {
    auto* p = new _cairo_pattern;
    p->kind = COLOR;
    p->rgba[0] = red;
    p->rgba[1] = green;
    p->rgba[2] = blue;
    p->rgba[3] = alpha;
    cairo_set_source(cr, p);
    // The state holds its own reference now and remains the only owner.
    cairo_pattern_destroy(p);
}

void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
    // Pattern matrices go from user space to the surface, hence the minus signs: user point (x, y)
    // reads the surface's (0, 0).
    p->matrix = {1, 0, 0, 1, -x, -y};
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Lent to the caller without a reference of its own; it may be deleted when the source changes.
cairo_pattern_t* cairo_get_source(cairo_t* cr) { return cr->state.source; }
void cairo_set_antialias(cairo_t*, cairo_antialias_t) {}  // the canvas always smooths edges
void cairo_set_fill_rule(cairo_t* cr, cairo_fill_rule_t rule) { cr->state.fillRule = rule; }
void cairo_set_line_width(cairo_t* cr, double width) { cr->state.lineWidth = width; }
void cairo_set_line_cap(cairo_t* cr, cairo_line_cap_t cap) { cr->state.cap = cap; }
void cairo_set_line_join(cairo_t* cr, cairo_line_join_t join) { cr->state.join = join; }
void cairo_set_miter_limit(cairo_t* cr, double limit) { cr->state.miter = limit; }

void cairo_translate(cairo_t* cr, double tx, double ty) {
    const cairo_matrix_t m{1, 0, 0, 1, tx, ty};
    cairo_transform(cr, &m);
}

// The new matrix applies before the CTM, that is, in the current user space: under a scale of 2, a
// translation by 10 moves things by 20 in device space.
void cairo_transform(cairo_t* cr, const cairo_matrix_t* matrix) {
    cairo_matrix_t check = *matrix;
    // Inverting a copy serves only as a test. A scale of 0, for instance, fails it: the CTM stays
    // as it was and the status makes draw do nothing from then on.
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) {
        cr->status = CAIRO_STATUS_INVALID_MATRIX;
        return;
    }
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, matrix, &cr->state.ctm);
    cr->state.ctm = result;
}

void cairo_set_matrix(cairo_t* cr, const cairo_matrix_t* matrix) {
    cairo_matrix_t check = *matrix;
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) {
        cr->status = CAIRO_STATUS_INVALID_MATRIX;
        return;
    }
    cr->state.ctm = *matrix;
}
void cairo_get_matrix(cairo_t* cr, cairo_matrix_t* matrix) { *matrix = cr->state.ctm; }
void cairo_identity_matrix(cairo_t* cr) { cr->state.ctm = {1, 0, 0, 1, 0, 0}; }
void cairo_user_to_device(cairo_t* cr, double* x, double* y) { transformPoint(cr->state.ctm, *x, *y); }

void cairo_new_path(cairo_t* cr) {
    cr->path.clear();
    cr->hasPoint = false;
}

// The parameters are overwritten with device coordinates, which is what the path and the start and
// last points keep.
void cairo_move_to(cairo_t* cr, double x, double y) {
    transformPoint(cr->state.ctm, x, y);
    cr->path.insert(cr->path.end(), {MOVE, x, y});
    cr->hasPoint = true;
    cr->startX = cr->lastX = x;
    cr->startY = cr->lastY = y;
}

void cairo_line_to(cairo_t* cr, double x, double y) {
    // Without a current point a line only sets one. This comes before the transform because
    // cairo_move_to applies the CTM itself.
    if (!cr->hasPoint) return cairo_move_to(cr, x, y);
    transformPoint(cr->state.ctm, x, y);
    cr->path.insert(cr->path.end(), {LINE, x, y});
    cr->lastX = x;
    cr->lastY = y;
}

void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
    // The curve then starts at its first control point, passed on while it is still in user space.
    if (!cr->hasPoint) cairo_move_to(cr, x1, y1);
    transformPoint(cr->state.ctm, x1, y1);
    transformPoint(cr->state.ctm, x2, y2);
    transformPoint(cr->state.ctm, x3, y3);
    cr->path.insert(cr->path.end(), {CURVE, x1, y1, x2, y2, x3, y3});
    cr->lastX = x3;
    cr->lastY = y3;
}

// The current point goes back to the start of the subpath and stays set, so a line may follow
// without a new move.
void cairo_close_path(cairo_t* cr) {
    if (!cr->hasPoint) return;
    cr->path.push_back(CLOSE);
    cr->lastX = cr->startX;
    cr->lastY = cr->startY;
}

// The corners are transformed one by one, so under a rotated CTM the path holds a rotated
// rectangle.
void cairo_rectangle(cairo_t* cr, double x, double y, double width, double height) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + width, y);
    cairo_line_to(cr, x + width, y + height);
    cairo_line_to(cr, x, y + height);
    cairo_close_path(cr);
}

int cairo_has_current_point(cairo_t* cr) { return cr->hasPoint ? 1 : 0; }

// In user space, as cairo gives it.
cairo_path_t* cairo_copy_path(cairo_t* cr) {
    // The CTM of this moment is inverted, not the one in force when the points were added.
    cairo_matrix_t toUser = cr->state.ctm;
    // If there is no inverse, the points are given in device space as they are.
    const bool invertible = cairo_matrix_invert(&toUser) == CAIRO_STATUS_SUCCESS;
    std::vector<cairo_path_data_t> data;
    for (size_t i = 0; i < cr->path.size();) {
        const int op = static_cast<int>(cr->path[i]);
        const int points = op == MOVE || op == LINE ? 1 : op == CURVE ? 3 : 0;
        cairo_path_data_t header{};
        header.header.type = op == MOVE    ? CAIRO_PATH_MOVE_TO
                             : op == LINE  ? CAIRO_PATH_LINE_TO
                             : op == CURVE ? CAIRO_PATH_CURVE_TO
                                           : CAIRO_PATH_CLOSE_PATH;
        // Counted in elements with the header itself: 2 for a move or line, 4 for a curve, 1 for a
        // close.
        header.header.length = 1 + points;
        data.push_back(header);
        for (int k = 0; k < points; ++k) {
            cairo_path_data_t point{};
            point.point.x = cr->path[i + 1 + 2 * k];
            point.point.y = cr->path[i + 2 + 2 * k];
            if (invertible) transformPoint(toUser, point.point.x, point.point.y);
            data.push_back(point);
        }
        // Steps over the op code and two numbers for each point: 3 for a move or line, 7 for a
        // curve, 1 for a close.
        i += 1 + 2 * static_cast<size_t>(points);
    }
    // The caller owns the result and frees it with cairo_path_destroy. num_data leaves out the one
    // extra element allocated.
    auto* path =
        new cairo_path_t{CAIRO_STATUS_SUCCESS, new cairo_path_data_t[data.size() + 1], static_cast<int>(data.size())};
    std::copy(data.begin(), data.end(), path->data);
    return path;
}

// The points pass through the current CTM again, so a path copied under one CTM and appended under
// another moves with it.
void cairo_append_path(cairo_t* cr, const cairo_path_t* path) {
    if (!path) return;
    // A header of length 0 ends the loop, which would otherwise never advance.
    for (int i = 0; i < path->num_data && path->data[i].header.length > 0; i += path->data[i].header.length) {
        const cairo_path_data_t* p = path->data + i;
        switch (p->header.type) {
            case CAIRO_PATH_MOVE_TO: cairo_move_to(cr, p[1].point.x, p[1].point.y); break;
            case CAIRO_PATH_LINE_TO: cairo_line_to(cr, p[1].point.x, p[1].point.y); break;
            case CAIRO_PATH_CURVE_TO:
                cairo_curve_to(cr, p[1].point.x, p[1].point.y, p[2].point.x, p[2].point.y, p[3].point.x, p[3].point.y);
                break;
            case CAIRO_PATH_CLOSE_PATH: cairo_close_path(cr); break;
        }
    }
}

void cairo_path_destroy(cairo_path_t* path) {
    if (!path) return;
    delete[] path->data;
    delete path;
}

void cairo_paint(cairo_t* cr) { draw(cr, 3); }
void cairo_paint_with_alpha(cairo_t* cr, double alpha) { draw(cr, 3, alpha); }

// The path is cleared even when the context is in its error state and nothing was drawn; the same
// goes for cairo_fill and cairo_clip.
void cairo_stroke(cairo_t* cr) {
    draw(cr, 1);
    cairo_new_path(cr);
}

void cairo_fill(cairo_t* cr) {
    draw(cr, 0);
    cairo_new_path(cr);
}

// The clip lasts until the cairo_restore that matches the last cairo_save, through the canvas's
// own stack.
void cairo_clip(cairo_t* cr) {
    draw(cr, 2);
    cairo_new_path(cr);
}

// The point comes in user space and is taken to device space, where the path is. The path is kept,
// so it can still be drawn after the test.
int cairo_in_stroke(cairo_t* cr, double x, double y) {
    transformPoint(cr->state.ctm, x, y);
    return draw(cr, 5, 1, x, y);
}

int cairo_in_fill(cairo_t* cr, double x, double y) {
    transformPoint(cr->state.ctm, x, y);
    return draw(cr, 4, 1, x, y);
}

cairo_pattern_t* cairo_pattern_create_for_surface(cairo_surface_t* surface) {
    auto* p = new _cairo_pattern;
    p->kind = SURFACE;
    p->surface = surface;
    canvasSurface::retain(surface);
    return p;
}

cairo_pattern_t* cairo_pattern_create_linear(double x0, double y0, double x1, double y1) {
    auto* p = new _cairo_pattern;
    p->kind = LINEAR;
    // Gradients carry their end colours on past their ends by default, while surface patterns keep
    // the default of CAIRO_EXTEND_NONE.
    p->extend = CAIRO_EXTEND_PAD;
    p->geometry[0] = x0;
    p->geometry[1] = y0;
    p->geometry[2] = x1;
    p->geometry[3] = y1;
    return p;
}

cairo_pattern_t* cairo_pattern_create_radial(double cx0, double cy0, double radius0, double cx1, double cy1,
                                             double radius1) {
    auto* p = new _cairo_pattern;
    p->kind = RADIAL;
    p->extend = CAIRO_EXTEND_PAD;
    const double g[6] = {cx0, cy0, radius0, cx1, cy1, radius1};
    std::memcpy(p->geometry, g, sizeof g);
    return p;
}

// Null is allowed. The surface is released only with the last reference to the pattern.
void cairo_pattern_destroy(cairo_pattern_t* pattern) {
    if (!pattern || --pattern->refs > 0) return;
    if (pattern->surface) canvasSurface::release(pattern->surface);
    delete pattern;
}

void cairo_pattern_add_color_stop_rgba(cairo_pattern_t* pattern, double offset, double red, double green, double blue,
                                       double alpha) {
    // The offset is held between 0 and 1, so 1.5 becomes 1; colours are kept as given. Stops stay
    // in the order they were added.
    pattern->stops.insert(pattern->stops.end(), {std::fmin(1, std::fmax(0, offset)), red, green, blue, alpha});
}

// A pattern is shared and not copied when set as source, so a change here also shows in later
// drawing with it.
void cairo_pattern_set_matrix(cairo_pattern_t* pattern, const cairo_matrix_t* matrix) { pattern->matrix = *matrix; }
void cairo_pattern_get_matrix(cairo_pattern_t* pattern, cairo_matrix_t* matrix) { *matrix = pattern->matrix; }
void cairo_pattern_set_extend(cairo_pattern_t* pattern, cairo_extend_t extend) { pattern->extend = extend; }
void cairo_pattern_set_filter(cairo_pattern_t* pattern, cairo_filter_t filter) { pattern->filter = filter; }

// The product is built in a local first, so `result` may be the same matrix as `a` or `b`.
void cairo_matrix_multiply(cairo_matrix_t* result, const cairo_matrix_t* a, const cairo_matrix_t* b) {
    // a first, then b (cairo's order).
    const cairo_matrix_t r{a->xx * b->xx + a->yx * b->xy,         a->xx * b->yx + a->yx * b->yy,
                           a->xy * b->xx + a->yy * b->xy,         a->xy * b->yx + a->yy * b->yy,
                           a->x0 * b->xx + a->y0 * b->xy + b->x0, a->x0 * b->yx + a->y0 * b->yy + b->y0};
    *result = r;
}

// Works in place and leaves the matrix untouched on failure. Scales 2 and 4 with offset (6, 8)
// have determinant 8 and become scales 0.5 and 0.25 with offset (-3, -2).
cairo_status_t cairo_matrix_invert(cairo_matrix_t* m) {
    const double det = m->xx * m->yy - m->yx * m->xy;
    if (det == 0 || !std::isfinite(det)) return CAIRO_STATUS_INVALID_MATRIX;
    const cairo_matrix_t r{m->yy / det,
                           -m->yx / det,
                           -m->xy / det,
                           m->xx / det,
                           (m->xy * m->y0 - m->yy * m->x0) / det,
                           (m->yx * m->x0 - m->xx * m->y0) / det};
    *m = r;
    return CAIRO_STATUS_SUCCESS;
}

cairo_font_options_t* cairo_font_options_create(void) { return new _cairo_font_options; }
void cairo_font_options_destroy(cairo_font_options_t* options) { delete options; }
void cairo_font_options_set_hint_metrics(cairo_font_options_t* options, cairo_hint_metrics_t hint) {
    options->hintMetrics = hint;
}

}  // extern "C"

namespace canvasText {

// Lets text be drawn straight on the current canvas. It gives false, with the outputs untouched,
// when there is no context or no current point. After drawing, the caller reports it through
// drawn(), as draw() does for itself.
bool drawContext(cairo_t* cr, int& canvas, cairo_matrix_t& ctm, double& deviceX, double& deviceY, double rgba[4]) {
    if (!cr || !cr->hasPoint) return false;
    cairo_surface_t* target = drawTarget(cr);
    canvasSurface::prepareForDrawing(target);
    canvas = canvasSurface::canvasOf(target);
    ctm = cr->state.ctm;
    // Already in device space, so the CTM must not be applied to it again.
    deviceX = cr->lastX;
    deviceY = cr->lastY;
    const cairo_pattern_t* p = cr->state.source;
    // Only a plain colour can be passed on this way; with a gradient or a surface as source the
    // text gets opaque black.
    for (int i = 0; i < 4; ++i) rgba[i] = p && p->kind == COLOR ? p->rgba[i] : (i == 3 ? 1 : 0);
    return true;
}

// The target is looked up afresh, so this must be called before a group is pushed or popped.
void drawn(cairo_t* cr) {
    if (cr) canvasSurface::drawnOn(drawTarget(cr));
}

}  // namespace canvasText
