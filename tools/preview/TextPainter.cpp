/*
 * Measures and draws text with Pango and cairo. The constructor registers the catalog's font files
 * with fontconfig and remembers the family name of each; measure and draw then look a font up by
 * name and build the same layout from that family, size and style, so their line boxes agree. draw
 * paints the glyph shapes as a cairo path, while label works without the catalog. The catalog is
 * held by reference and must outlive the painter.
 */
#include "TextPainter.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <stdexcept>

namespace assets {

namespace {

void setRgb(cairo_t* cr, unsigned c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

// Multiplies two 0xRRGGBB colours channel by channel, rounding down: white leaves the other colour
// as it is, and 0x80 with 0x80 gives 128 * 128 / 255 = 64, or 0x40.
unsigned multiply(unsigned a, unsigned b) {
    unsigned out = 0;
    for (int shift = 0; shift <= 16; shift += 8) out |= (((a >> shift) & 255) * ((b >> shift) & 255) / 255) << shift;
    return out;
}

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& family, const FontSource& f, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, f.style == 2 || f.style == 4 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, f.style >= 3 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units rather than points, so the font resolution does not
    // scale it.
    pango_font_description_set_absolute_size(desc, f.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

}  // namespace

TextPainter::TextPainter(const Catalog& catalog) : catalog_(catalog) {
    for (const auto& [name, f] : catalog.fonts) {
        if (families_.count(f.fontFile)) continue;
        const FcChar8* file = reinterpret_cast<const FcChar8*>(f.fontFile.c_str());
        if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), file))
            throw std::runtime_error(f.file + ": cannot load font file " + f.fontFile + " (package " + f.package + ")");
        int count = 0;
        FcPattern* pattern = FcFreeTypeQuery(file, 0, nullptr, &count);
        FcChar8* family = nullptr;
        if (!pattern || FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch)
            throw std::runtime_error(f.fontFile + ": no family name");
        // The family string belongs to the pattern, so it is copied before the pattern is
        // destroyed.
        families_[f.fontFile] = reinterpret_cast<const char*>(family);
        FcPatternDestroy(pattern);
    }
}

const FontSource& TextPainter::source(const std::string& font) const {
    auto it = catalog_.fonts.find(font);
    if (it == catalog_.fonts.end()) throw std::runtime_error("no font source for " + font);
    return it->second;
}

void TextPainter::measure(const std::string& font, const std::string& text, double& width, double& height) const {
    const FontSource& f = source(font);
    // One pixel is enough: the surface only supplies the context the layout needs, and nothing is
    // drawn on it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = makeLayout(cr, families_.at(f.fontFile), f, text);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    width = logical.width / double(PANGO_SCALE);
    height = logical.height / double(PANGO_SCALE);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void TextPainter::draw(cairo_t* cr, const std::string& font, const std::string& text, double x, double y,
                       unsigned color) const {
    const FontSource& f = source(font);
    PangoLayout* layout = makeLayout(cr, families_.at(f.fontFile), f, text);
    cairo_save(cr);
    // cairo_save does not cover the path, so the context must come without an open one, or that
    // would be stroked and filled along with the text.
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    if (f.outlineWidth > 0) {
        setRgb(cr, multiply(f.outline, color));
        cairo_set_line_width(cr, f.outlineWidth * 2);  // half of the stroke lies under the fill
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setRgb(cr, multiply(f.fill, color));
    cairo_fill(cr);
    cairo_restore(cr);
    g_object_unref(layout);
}

void TextPainter::label(cairo_t* cr, const std::string& text, double x, double y, double size, unsigned color) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_save(cr);
    setRgb(cr, color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace assets
