/*
 * Declares text layout as a chain of objects: a font map gives a context, a context gives a
 * layout, and the layout takes text, font, attributes, width and wrapping before it is measured or
 * drawn. Measurements come back as rectangles for the whole layout, a line or a character. Drawing
 * goes line by line onto a cairo_t, and an iterator supplies each line with its baseline.
 */
#pragma once
// The part of the Pango text interface the display list uses, for the
// browser: text set and measured with the browser's own 2D canvas text
// (runtime/web/display/CanvasText.cpp). Names, types and units (PANGO_SCALE
// to the pixel, byte indices into UTF-8) follow Pango's.

#include <cairo.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int gint;
typedef unsigned int guint;
typedef int gboolean;
typedef unsigned short guint16;
typedef void* gpointer;

typedef struct _GSList {
    gpointer data;
    struct _GSList* next;
} GSList;

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;
typedef struct _PangoLayoutIter PangoLayoutIter;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoAttrList PangoAttrList;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoFont PangoFont;

// Covers the bytes from start_index up to but not including end_index: in "né!" the é has start 1
// and end 3.
typedef struct _PangoAttribute {
    const void* klass;
    guint start_index;
    guint end_index;
} PangoAttribute;

typedef struct _PangoRectangle {
    int x, y, width, height;
} PangoRectangle;

// Layout widths, spacing, extents and absolute font sizes are in these units, so 12.5 pixels are
// 12800.
#define PANGO_SCALE 1024
typedef enum { PANGO_WRAP_WORD, PANGO_WRAP_CHAR, PANGO_WRAP_WORD_CHAR } PangoWrapMode;
typedef enum { PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT } PangoAlignment;
typedef enum { PANGO_STYLE_NORMAL, PANGO_STYLE_OBLIQUE, PANGO_STYLE_ITALIC } PangoStyle;
typedef enum { PANGO_WEIGHT_NORMAL = 400, PANGO_WEIGHT_BOLD = 700 } PangoWeight;

double pango_units_to_double(int i);
void g_object_unref(gpointer object);

PangoFontMap* pango_cairo_font_map_get_default(void);
PangoContext* pango_font_map_create_context(PangoFontMap* fontmap);
void pango_cairo_context_set_font_options(PangoContext* context, const cairo_font_options_t* options);
PangoFont* pango_font_map_load_font(PangoFontMap* fontmap, PangoContext* context, const PangoFontDescription* desc);
PangoFontDescription* pango_font_describe(PangoFont* font);

PangoFontDescription* pango_font_description_new(void);
void pango_font_description_free(PangoFontDescription* desc);
void pango_font_description_set_family(PangoFontDescription* desc, const char* family);
const char* pango_font_description_get_family(const PangoFontDescription* desc);
void pango_font_description_set_absolute_size(PangoFontDescription* desc, double size);
void pango_font_description_set_weight(PangoFontDescription* desc, PangoWeight weight);
void pango_font_description_set_style(PangoFontDescription* desc, PangoStyle style);

PangoAttrList* pango_attr_list_new(void);
void pango_attr_list_unref(PangoAttrList* list);
// The list takes over the attribute, so the caller sets its range first and must not free it.
void pango_attr_list_insert(PangoAttrList* list, PangoAttribute* attr);
PangoAttribute* pango_attr_font_desc_new(const PangoFontDescription* desc);
// Channels run to 65535, so an 8-bit value is multiplied by 257: 128 becomes 32896.
PangoAttribute* pango_attr_foreground_new(guint16 red, guint16 green, guint16 blue);

PangoLayout* pango_layout_new(PangoContext* context);
void pango_layout_set_text(PangoLayout* layout, const char* text, int length);
void pango_layout_set_attributes(PangoLayout* layout, PangoAttrList* attrs);
void pango_layout_set_font_description(PangoLayout* layout, const PangoFontDescription* desc);
void pango_layout_set_alignment(PangoLayout* layout, PangoAlignment alignment);
void pango_layout_set_justify(PangoLayout* layout, gboolean justify);
void pango_layout_set_spacing(PangoLayout* layout, int spacing);
void pango_layout_set_single_paragraph_mode(PangoLayout* layout, gboolean setting);
// A width of -1 turns wrapping off; 200 pixels are passed as 204800.
void pango_layout_set_width(PangoLayout* layout, int width);
void pango_layout_set_wrap(PangoLayout* layout, PangoWrapMode wrap);
void pango_layout_get_extents(PangoLayout* layout, PangoRectangle* ink_rect, PangoRectangle* logical_rect);
// The layout owns the list and its lines, so the caller frees neither, and changing the layout can
// invalidate them.
GSList* pango_layout_get_lines_readonly(PangoLayout* layout);
// Measured from the line's baseline, so y is normally negative; pango_layout_iter_get_line_extents
// measures from the layout's top left instead.
void pango_layout_line_get_extents(PangoLayoutLine* line, PangoRectangle* ink_rect, PangoRectangle* logical_rect);
void pango_layout_index_to_pos(PangoLayout* layout, int index, PangoRectangle* pos);
gboolean pango_layout_xy_to_index(PangoLayout* layout, int x, int y, int* index, int* trailing);

PangoLayoutIter* pango_layout_get_iter(PangoLayout* layout);
void pango_layout_iter_free(PangoLayoutIter* iter);
// Returns false on the last line without moving, and a new iterator already stands on the first
// line, so a do-while loop visits every line.
gboolean pango_layout_iter_next_line(PangoLayoutIter* iter);
void pango_layout_iter_get_line_extents(PangoLayoutIter* iter, PangoRectangle* ink_rect, PangoRectangle* logical_rect);
int pango_layout_iter_get_index(PangoLayoutIter* iter);
int pango_layout_iter_get_baseline(PangoLayoutIter* iter);
PangoLayoutLine* pango_layout_iter_get_line_readonly(PangoLayoutIter* iter);

void pango_cairo_update_layout(cairo_t* cr, PangoLayout* layout);
// Draws with the left end of the baseline at the current point, so cairo_move_to comes first.
void pango_cairo_show_layout_line(cairo_t* cr, PangoLayoutLine* line);

#ifdef __cplusplus
}
#endif
