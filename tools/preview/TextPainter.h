#pragma once
// Sets text the way the bitmap fonts of fonts/ will look: the font file of
// the font source, its fill and outline, multiplied by the text colour.

#include "AssetCatalog.h"

#include <map>
#include <string>

#include <cairo.h>

namespace assets {

class TextPainter {
public:
    explicit TextPainter(const Catalog& catalog);
    // Width and line height of text in a font given by registry name.
    void measure(const std::string& font, const std::string& text, double& width, double& height) const;
    // Draws the text with its line box's top-left at (x, y).
    void draw(cairo_t* cr, const std::string& font, const std::string& text, double x, double y,
              unsigned color = 0xFFFFFF) const;
    // Plain label text for the contact sheet.
    static void label(cairo_t* cr, const std::string& text, double x, double y, double size, unsigned color);

private:
    const FontSource& source(const std::string& font) const;
    const Catalog& catalog_;
    std::map<std::string, std::string> families_;  // font file -> family name
};

}  // namespace assets
