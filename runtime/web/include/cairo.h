/*
 * Declares drawing as calls on a cairo_t made for one target surface. A caller sets the source,
 * matrix and line settings, builds a path, then strokes or fills it through the current clip. The
 * context holds that state between calls, so order matters, and cairo_save and cairo_restore
 * bracket temporary changes. Surfaces serve as targets and, through patterns, as sources; what a
 * create call returns is released by the matching destroy call.
 */
#pragma once
// The part of the cairo drawing interface the display list uses, for the
// browser: drawn by the browser's own 2D canvas (runtime/web/display/
// CanvasCairo.cpp). Names, types and meaning follow cairo's, so the display
// list's sources are the same on both backends.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_font_options cairo_font_options_t;

// Maps x to xx*x + xy*y + x0 and y to yx*x + yy*y + y0. The fields go column by column, so {2, 0,
// 0, 3, 10, 20} takes (1, 1) to (12, 23).
typedef struct _cairo_matrix {
    double xx, yx, xy, yy, x0, y0;
} cairo_matrix_t;

typedef enum { CAIRO_STATUS_SUCCESS = 0, CAIRO_STATUS_INVALID_MATRIX = 5 } cairo_status_t;
typedef enum { CAIRO_FORMAT_ARGB32 = 0, CAIRO_FORMAT_RGB24 = 1, CAIRO_FORMAT_A8 = 2 } cairo_format_t;
typedef enum { CAIRO_OPERATOR_CLEAR = 0, CAIRO_OPERATOR_SOURCE = 1, CAIRO_OPERATOR_OVER = 2 } cairo_operator_t;
typedef enum {
    CAIRO_ANTIALIAS_DEFAULT,
    CAIRO_ANTIALIAS_NONE,
    CAIRO_ANTIALIAS_GRAY,
    CAIRO_ANTIALIAS_SUBPIXEL,
    CAIRO_ANTIALIAS_FAST,
    CAIRO_ANTIALIAS_GOOD,
    CAIRO_ANTIALIAS_BEST
} cairo_antialias_t;
typedef enum { CAIRO_FILL_RULE_WINDING, CAIRO_FILL_RULE_EVEN_ODD } cairo_fill_rule_t;
typedef enum { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE } cairo_line_cap_t;
typedef enum { CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL } cairo_line_join_t;
typedef enum { CAIRO_EXTEND_NONE, CAIRO_EXTEND_REPEAT, CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_PAD } cairo_extend_t;
typedef enum {
    CAIRO_FILTER_FAST,
    CAIRO_FILTER_GOOD,
    CAIRO_FILTER_BEST,
    CAIRO_FILTER_NEAREST,
    CAIRO_FILTER_BILINEAR
} cairo_filter_t;
typedef enum { CAIRO_SURFACE_TYPE_IMAGE = 0 } cairo_surface_type_t;
typedef enum { CAIRO_HINT_METRICS_DEFAULT, CAIRO_HINT_METRICS_OFF, CAIRO_HINT_METRICS_ON } cairo_hint_metrics_t;

typedef enum {
    CAIRO_PATH_MOVE_TO,
    CAIRO_PATH_LINE_TO,
    CAIRO_PATH_CURVE_TO,
    CAIRO_PATH_CLOSE_PATH
} cairo_path_data_type_t;
// A path is a flat array in which a header is followed by length - 1 points, length counting the
// header itself: 2 for a move or line, 4 for a curve, 1 for a close. Step by header.length to
// reach the next segment.
typedef union _cairo_path_data_t {
    struct {
        cairo_path_data_type_t type;
        int length;
    } header;
    struct {
        double x, y;
    } point;
} cairo_path_data_t;
typedef struct cairo_path {
    cairo_status_t status;
    cairo_path_data_t* data;
    // Counts array elements, not segments: a move, two lines and a close take 2 + 2 + 2 + 1 = 7.
    int num_data;
} cairo_path_t;

cairo_t* cairo_create(cairo_surface_t* target);
cairo_status_t cairo_status(cairo_t* cr);
void cairo_destroy(cairo_t* cr);
void cairo_save(cairo_t* cr);
void cairo_restore(cairo_t* cr);
// Drawing goes to a temporary surface until the matching pop, which makes the result the source;
// it reaches the target only when painted afterwards.
void cairo_push_group(cairo_t* cr);
void cairo_pop_group_to_source(cairo_t* cr);
cairo_surface_t* cairo_get_group_target(cairo_t* cr);

void cairo_set_operator(cairo_t* cr, cairo_operator_t op);
void cairo_set_source(cairo_t* cr, cairo_pattern_t* source);
void cairo_set_source_rgb(cairo_t* cr, double red, double green, double blue);
void cairo_set_source_rgba(cairo_t* cr, double red, double green, double blue, double alpha);
void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y);
// The context keeps its reference, so the caller must not destroy the pattern returned.
cairo_pattern_t* cairo_get_source(cairo_t* cr);
void cairo_set_antialias(cairo_t* cr, cairo_antialias_t antialias);
void cairo_set_fill_rule(cairo_t* cr, cairo_fill_rule_t fill_rule);
void cairo_set_line_width(cairo_t* cr, double width);
void cairo_set_line_cap(cairo_t* cr, cairo_line_cap_t line_cap);
void cairo_set_line_join(cairo_t* cr, cairo_line_join_t line_join);
void cairo_set_miter_limit(cairo_t* cr, double limit);

void cairo_translate(cairo_t* cr, double tx, double ty);
// The new matrix acts on coordinates before the current one: scaling by 2 after a translation by
// 10 sends x = 3 to 16.
void cairo_transform(cairo_t* cr, const cairo_matrix_t* matrix);
void cairo_set_matrix(cairo_t* cr, const cairo_matrix_t* matrix);
void cairo_get_matrix(cairo_t* cr, cairo_matrix_t* matrix);
void cairo_identity_matrix(cairo_t* cr);
void cairo_user_to_device(cairo_t* cr, double* x, double* y);

void cairo_new_path(cairo_t* cr);
void cairo_move_to(cairo_t* cr, double x, double y);
void cairo_line_to(cairo_t* cr, double x, double y);
void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3);
void cairo_close_path(cairo_t* cr);
void cairo_rectangle(cairo_t* cr, double x, double y, double width, double height);
int cairo_has_current_point(cairo_t* cr);
cairo_path_t* cairo_copy_path(cairo_t* cr);
void cairo_append_path(cairo_t* cr, const cairo_path_t* path);
void cairo_path_destroy(cairo_path_t* path);

void cairo_paint(cairo_t* cr);
void cairo_paint_with_alpha(cairo_t* cr, double alpha);
// Stroke, fill and clip each clear the path, so using one path twice needs cairo_copy_path before
// and cairo_append_path after.
void cairo_stroke(cairo_t* cr);
void cairo_fill(cairo_t* cr);
void cairo_clip(cairo_t* cr);
int cairo_in_stroke(cairo_t* cr, double x, double y);
int cairo_in_fill(cairo_t* cr, double x, double y);

cairo_pattern_t* cairo_pattern_create_for_surface(cairo_surface_t* surface);
cairo_pattern_t* cairo_pattern_create_linear(double x0, double y0, double x1, double y1);
cairo_pattern_t* cairo_pattern_create_radial(double cx0, double cy0, double radius0, double cx1, double cy1,
                                             double radius1);
void cairo_pattern_destroy(cairo_pattern_t* pattern);
void cairo_pattern_add_color_stop_rgba(cairo_pattern_t* pattern, double offset, double red, double green, double blue,
                                       double alpha);
// The matrix goes from user space to pattern space, the inverse of placing the image: drawing it
// at twice its size needs a scale of 0.5.
void cairo_pattern_set_matrix(cairo_pattern_t* pattern, const cairo_matrix_t* matrix);
void cairo_pattern_get_matrix(cairo_pattern_t* pattern, cairo_matrix_t* matrix);
void cairo_pattern_set_extend(cairo_pattern_t* pattern, cairo_extend_t extend);
void cairo_pattern_set_filter(cairo_pattern_t* pattern, cairo_filter_t filter);

cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height);
// The pixels stay the caller's and must outlive the surface; stride is the number of bytes from
// one row to the next.
cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format, int width, int height,
                                                     int stride);
void cairo_surface_destroy(cairo_surface_t* surface);
// Needed before touching the pixels directly, with cairo_surface_mark_dirty after changing them.
void cairo_surface_flush(cairo_surface_t* surface);
void cairo_surface_mark_dirty(cairo_surface_t* surface);
cairo_surface_type_t cairo_surface_get_type(cairo_surface_t* surface);
unsigned char* cairo_image_surface_get_data(cairo_surface_t* surface);
int cairo_image_surface_get_width(cairo_surface_t* surface);
int cairo_image_surface_get_height(cairo_surface_t* surface);
int cairo_image_surface_get_stride(cairo_surface_t* surface);

// The result applies a first, then b.
void cairo_matrix_multiply(cairo_matrix_t* result, const cairo_matrix_t* a, const cairo_matrix_t* b);
// Inverts in place; a matrix with no inverse, such as a zero scale, gives
// CAIRO_STATUS_INVALID_MATRIX.
cairo_status_t cairo_matrix_invert(cairo_matrix_t* matrix);

cairo_font_options_t* cairo_font_options_create(void);
void cairo_font_options_destroy(cairo_font_options_t* options);
void cairo_font_options_set_hint_metrics(cairo_font_options_t* options, cairo_hint_metrics_t hint_metrics);

#ifdef __cplusplus
}
#endif
