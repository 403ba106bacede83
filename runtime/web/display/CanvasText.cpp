// The display list's text interface (Pango's, runtime/web/include/pango/)
// on the browser's canvas text: runs of one font and colour are measured
// with measureText, broken into lines at spaces (then anywhere) to fit the
// width, aligned, and drawn with fillText. Positions and sizes are in
// Pango units and byte indices into the UTF-8 text, as Pango gives them.
#include <emscripten.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/web/display/CanvasSurface.h"

struct _PangoFontDescription {
    std::string family = "sans-serif";
    // In Pango units but read as pixels: cssFont divides by PANGO_SCALE and writes px, so the
    // default is 12px.
    double size = 12 * PANGO_SCALE;
    int weight = PANGO_WEIGHT_NORMAL;
    int style = PANGO_STYLE_NORMAL;
};

namespace {

enum AttributeKind { FONT = 1, FOREGROUND = 2 };

// The kind tells which payload counts: font for FONT, rgb for FOREGROUND. The other keeps its
// default.
struct Attribute {
    PangoAttribute base;  // first, so a PangoAttribute* is one of these
    AttributeKind kind;
    _PangoFontDescription font;
    double rgb[3] = {0, 0, 0};
};

// The CSS font of a description.
std::string cssFont(const _PangoFontDescription& d) {
    // CSS wants style, weight, size and family in this order. The size must stay the last word
    // before the first "px", because metrics() reads it back from there. Weights come down to bold
    // or not, and sizes below one pixel are raised to 1.
    std::string css;
    if (d.style != PANGO_STYLE_NORMAL) css += "italic ";
    if (d.weight >= PANGO_WEIGHT_BOLD) css += "bold ";
    css += std::to_string(std::max(1.0, d.size / PANGO_SCALE)) + "px \"" + d.family + "\", sans-serif";
    return css;
}

// The page's layouts by number: the lines of the last layout and the queries on them.
EM_JS(void, gulpoTextInstall, (), {
    if (Module.gulpoText) return;
    var measure = (typeof OffscreenCanvas != "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas"))
                      .getContext("2d");
    var layouts = {};
    function utf8Length(text) {
        var n = 0;
        for (var i = 0; i < text.length; ++i) {
            var c = text.codePointAt(i);
            // Callers count in UTF-8 bytes while the page's strings are UTF-16, so each code point
            // is given its encoded size: 1 byte below 0x80, then 2, 3 or 4. Code points from
            // 0x10000 fill two string units, and the second is skipped.
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            if (c >= 0x10000) ++i;
        }
        return n;
    }
    function metrics(font) {
        measure.font = font;
        var m = measure.measureText("Mg");
        var size = parseFloat(font.split("px")[0].split(" ").pop());
        // Where the browser reports no font box, the size is used instead: 12px gives an ascent of
        // 9.6 and a descent of 3.
        var ascent = m.fontBoundingBoxAscent || size * 0.8;
        var descent = m.fontBoundingBoxDescent || size * 0.25;
        return {ascent : ascent, descent : descent};
    }
    function width(font, text) {
        measure.font = font;
        return measure.measureText(text).width;
    }
    // runs: [{text, font, colour}] in order; returns lines of pieces.
    function lay(id, runs, maxWidth, align, spacing, single) {
        // Everything below works on single code points, each with its own font and colour, so a
        // line can break inside a run. Widths are added one character at a time, and breaks,
        // positions and hit tests share those sums.
        var chars = [];  // {ch, font, colour, bytes}
        runs.forEach(function(r) {
            for (var i = 0; i < r.text.length; ++i) {
                var c = r.text.codePointAt(i);
                var ch = String.fromCodePoint(c);
                if (c >= 0x10000) ++i;
                chars.push(
                    {ch : single && ch == "\n" ? " " : ch, font : r.font, colour : r.colour, bytes : utf8Length(ch)});
            }
        });
        var lines = [];
        var line = [];
        var lineWidth = 0;
        // A line break stays in the line it ends, with no width, so that byte counts still cover
        // the whole text.
        function advance(c) { return c.ch == "\n" ? 0 : width(c.font, c.ch); }
        function finish(hard) {
            lines.push({chars : line, hard : hard});
            line = [];
            lineWidth = 0;
        }
        for (var i = 0; i < chars.length; ++i) {
            var c = chars[i];
            if (c.ch == "\n") {
                line.push(c);
                finish(true);
                continue;
            }
            var w = advance(c);
            // A space never starts a new line; it hangs past the edge instead. The length test
            // lets a character wider than the limit stand alone on its line, without which the
            // empty line would be finished again and again.
            if (maxWidth > 0 && lineWidth + w > maxWidth && line.length > 0 && c.ch != " ") {
                // Back to after the last space of the line, if there is one.
                var cut = -1;
                for (var j = line.length - 1; j >= 0; --j)
                    if (line[j].ch == " ") {
                        cut = j;
                        break;
                    }
                // With a limit of 50 and characters 10 wide, "aaa bbb" overflows at the second b.
                // The cut is the space at 3, so "aaa " is finished and the first b moves down to
                // start the next line. If the space is the last character there is nothing to
                // move, and without any space the word is split here.
                if (cut >= 0 && cut < line.length - 1) {
                    var rest = line.slice(cut + 1);
                    line = line.slice(0, cut + 1);
                    finish(false);
                    rest.forEach(function(r) {
                        line.push(r);
                        lineWidth += advance(r);
                    });
                } else {
                    finish(false);
                }
            }
            line.push(c);
            lineWidth += w;
        }
        // Runs even when nothing is left, so there is at least one line: empty text gives one
        // empty line, and text ending in a line break gives an empty line after it.
        finish(false);
        var out = [];
        var y = 0, byte = 0, widest = 0;
        lines.forEach(function(l, index) {
            var ascent = 0, descent = 0, x = 0, positions = [];
            // An empty line needs a height too. It borrows the font of the last run, or a 12px
            // default when there are no runs.
            var fontOfLine =
                l.chars.length ? l.chars[0].font : (runs.length ? runs[runs.length - 1].font : "12px sans-serif");
            var m0 = metrics(fontOfLine);
            ascent = m0.ascent;
            descent = m0.descent;
            l.chars.forEach(function(c) {
                var m = metrics(c.font);
                ascent = Math.max(ascent, m.ascent);
                descent = Math.max(descent, m.descent);
                var w = advance(c);
                // The byte count runs on across lines, so these are indices into the whole text.
                // That holds only while the runs cover the text in order and without gaps.
                positions.push({x : x, w : w, byte : byte});
                x += w;
                byte += c.bytes;
            });
            // Trailing spaces and the line break take no room when aligning.
            var visible = x;
            // Walks back to where the trailing blanks begin. For "ab " with characters 10 wide in
            // a width of 100, x is 30 but visible is 20, so centring shifts by 40 and right
            // alignment by 80.
            for (var k = l.chars.length - 1; k >= 0 && (l.chars[k].ch == " " || l.chars[k].ch == "\n"); --k)
                visible = positions[k].x;
            var shift = maxWidth > 0 ? (align == 1   ? (maxWidth - visible) / 2
                                        : align == 2 ? maxWidth - visible
                                                     : 0)
                                     : 0;
            out.push({
                chars : l.chars,
                positions : positions,
                x : shift,
                y : y,
                width : x,
                height : ascent + descent,
                baseline : y + ascent,
                start : positions.length ? positions[0].byte : byte,
                end : byte
            });
            widest = Math.max(widest, x);
            // Spacing goes between lines only, not below the last one.
            y += ascent + descent + (index < lines.length - 1 ? spacing : 0);
        });
        var alignedWidth = widest;
        if (maxWidth > 0 && align != 0) alignedWidth = maxWidth;
        // Laying out again under the same number replaces the earlier result.
        layouts[id] =
            {lines : out, width : widest, height : y, alignedWidth : alignedWidth, maxWidth : maxWidth, align : align};
        return out.length;
    }
    Module.gulpoText = {lay : lay, get : function(id){return layouts[id]; },
        drop: function (id) {
    delete layouts[id]; },
};
});

// Runs travel as one JSON string because their number and lengths vary. Widths and spacing are in
// pixels here, and the number of lines comes back.
EM_JS(int, gulpoTextLay, (int id, const char* runsJson, double maxWidth, int align, double spacing, int single),
      { return Module.gulpoText.lay(id, JSON.parse(UTF8ToString(runsJson)), maxWidth, align, spacing, single); });
EM_JS(void, gulpoTextDrop, (int id), { Module.gulpoText.drop(id); });
// out: x, y, width, height, baseline, start byte of the line (pixels); the whole layout for line -1.
EM_JS(void, gulpoTextLine, (int id, int line, double* out), {
    var l = Module.gulpoText.get(id);
    var o = HEAPF64.subarray(out >> 3, (out >> 3) + 6);
    if (!l) {
        o.fill(0);
        return;
    }
    if (line < 0) {
        // The layout as a whole starts at the smallest shift of its lines. With shifts of 40 and
        // 25 the left edge is 25; without a width or with left alignment it is 0.
        var minX = 0;
        if (l.maxWidth > 0 && l.align != 0) {
            minX = Infinity;
            l.lines.forEach(function(x) { minX = Math.min(minX, x.x); });
            if (minX == Infinity) minX = 0;
        }
        o[0] = minX;
        o[1] = 0;
        o[2] = l.width;
        o[3] = l.height;
        o[4] = l.lines.length ? l.lines[0].baseline : 0;
        o[5] = 0;
        return;
    }
    var x = l.lines[line];
    o[0] = x.x;
    o[1] = x.y;
    o[2] = x.width;
    o[3] = x.height;
    o[4] = x.baseline;
    o[5] = x.start;
});
// The character at a byte index: x, y, width, height (pixels).
EM_JS(void, gulpoTextIndexToPos, (int id, int index, double* out), {
    var l = Module.gulpoText.get(id);
    var o = HEAPF64.subarray(out >> 3, (out >> 3) + 4);
    o.fill(0);
    if (!l || !l.lines.length) return;
    for (var i = 0; i < l.lines.length; ++i) {
        var line = l.lines[i];
        var last = i == l.lines.length - 1;
        // Lines are tried in order and the first that ends after the index holds it. The last line
        // also takes any index at or beyond the end of the text.
        if (index < line.end || last) {
            var p = line.positions;
            for (var k = 0; k < p.length; ++k) {
                if (p[k].byte == index || (k == p.length - 1 && index < line.end)) {
                    o[0] = line.x + p[k].x;
                    o[1] = line.y;
                    o[2] = p[k].w;
                    o[3] = line.height;
                    return;
                }
            }
            // Past the last character the result is a box of no width at the right end of the
            // line, where a caret would stand.
            o[0] = line.x + line.width;
            o[1] = line.y;
            o[2] = 0;
            o[3] = line.height;
            return;
        }
    }
});
// The byte index at a point and whether the point is past the character's middle; 1 inside the text.
EM_JS(int, gulpoTextXyToIndex, (int id, double x, double y, int* index, int* trailing), {
    var l = Module.gulpoText.get(id);
    HEAP32[index >> 2] = 0;
    HEAP32[trailing >> 2] = 0;
    if (!l || !l.lines.length) return 0;
    var inside = y >= 0 && y < l.height;
    var line = l.lines[l.lines.length - 1];
    for (var i = 0; i < l.lines.length; ++i) {
        // Only bottom edges are compared, so a point above the text falls to the first line, one
        // in the spacing between lines to the lower line, and one below everything keeps the last
        // line chosen above.
        if (y < l.lines[i].y + l.lines[i].height) {
            line = l.lines[i];
            break;
        }
    }
    var p = line.positions;
    var lx = x - line.x;
    if (!p.length || lx < 0) {
        // Left of the line the answer is its first byte, reported as outside.
        HEAP32[index >> 2] = line.start;
        return 0;
    }
    for (var k = 0; k < p.length; ++k) {
        if (lx < p[k].x + p[k].w) {
            HEAP32[index >> 2] = p[k].byte;
            // For a character at 10 with width 8 the middle is 14, so a point at 15 is trailing
            // and one at 13 is not.
            HEAP32[trailing >> 2] = lx > p[k].x + p[k].w / 2 ? 1 : 0;
            return inside ? 1 : 0;
        }
    }
    HEAP32[index >> 2] = p[p.length - 1].byte;
    HEAP32[trailing >> 2] = 1;
    return 0;
});
// Draws one line with its baseline origin at device point e, f under the matrix a to d. The line's
// alignment shift is not added, so the caller's point must already contain it.
EM_JS(void, gulpoTextDraw,
      (int id, int line, int canvas, double a, double b, double c, double d, double e, double f, double red,
       double green, double blue, double alpha),
      {
          var l = Module.gulpoText.get(id);
          var target = Module.gulpoCanvas.get(canvas);
          if (!l || !target || !l.lines[line]) return;
          var ctx = target.ctx;
          var x = l.lines[line];
          ctx.save();
          ctx.setTransform(a, b, c, d, e, f);
          ctx.textBaseline = "alphabetic";
          ctx.globalAlpha = 1;
          ctx.globalCompositeOperation = "source-over";
          var fallback = "rgba(" + Math.round(red * 255) + "," + Math.round(green * 255) + "," +
                         Math.round(blue * 255) + "," + alpha + ")";
          for (var k = 0; k < x.chars.length;) {
              var run = x.chars[k];
              var text = "";
              var start = x.positions[k].x;
              // Neighbours with equal font and colour go out in one fillText call, placed at the
              // stored position of the first. Line breaks are left out of the text.
              while (k < x.chars.length && x.chars[k].font == run.font && x.chars[k].colour == run.colour) {
                  if (x.chars[k].ch != "\n") text += x.chars[k].ch;
                  ++k;
              }
              ctx.font = run.font;
              // A run without a foreground attribute has an empty colour string and takes the
              // source colour passed in.
              ctx.fillStyle = run.colour || fallback;
              ctx.fillText(text, start, 0);
          }
          ctx.restore();
      });

// Numbers start at 1 and are not reused, so a dropped layout's number cannot reach a newer one.
int nextLayoutId() {
    static int id = 0;
    return ++id;
}

}  // namespace

// Owns its attributes and deletes them with the last reference. A layout holds one reference to
// the list it was given.
struct _PangoAttrList {
    int refs = 1;
    std::vector<Attribute*> attributes;
};

// Only names a line; the text and positions stay with the page. It borrows the layout and must not
// outlive it.
struct _PangoLayoutLine {
    PangoLayout* layout;
    int index;
};

// Layouts and fonts are released through g_object_unref: the first member says which is which.
enum ObjectKind { LAYOUT_OBJECT = 1, FONT_OBJECT = 2 };

// Setters store a value and set dirty, and the getters that need line data call update() first, so
// several changes cost one layout. The nodes of lineList point into lines and into each other, so
// a copied layout would point into the original.
struct _PangoLayout {
    int objectKind = LAYOUT_OBJECT;
    int id = nextLayoutId();
    std::string text;
    _PangoFontDescription font;
    PangoAttrList* attrs = nullptr;
    int width = -1;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    int spacing = 0;
    bool single = false;
    bool dirty = true;
    std::vector<_PangoLayoutLine> lines;
    std::vector<GSList> lineList;
};

// Borrows the layout, which has to stay alive and should not be changed while the iterator is in
// use.
struct _PangoLayoutIter {
    PangoLayout* layout;
    int line = 0;
};

struct _PangoContext {};
struct _PangoFontMap {};
struct _PangoFont {
    int objectKind = FONT_OBJECT;
    _PangoFontDescription description;
};

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Lays the text out again if it changed since the last time.
void update(PangoLayout* layout) {
    if (!layout->dirty) return;
    layout->dirty = false;
    gulpoTextInstall();
    // One run per byte range of equal attributes, in order.
    std::vector<size_t> cuts = {0, layout->text.size()};
    if (layout->attrs) {
        for (const Attribute* a : layout->attrs->attributes) {
            cuts.push_back(std::min<size_t>(a->base.start_index, layout->text.size()));
            cuts.push_back(std::min<size_t>(a->base.end_index, layout->text.size()));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::string runs = "[";
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const size_t from = cuts[i], to = cuts[i + 1];
        _PangoFontDescription font = layout->font;
        std::string colour;
        if (layout->attrs) {
            for (const Attribute* a : layout->attrs->attributes) {
                // Given those cuts, an attribute covers a run wholly or not at all. Where several
                // of one kind apply, the last in the list wins, and a font attribute replaces the
                // whole description.
                if (a->base.start_index > from || a->base.end_index < to) continue;
                if (a->kind == FONT) font = a->font;
                if (a->kind == FOREGROUND) {
                    colour = "rgb(" + std::to_string(std::lround(a->rgb[0] * 255)) + "," +
                             std::to_string(std::lround(a->rgb[1] * 255)) + "," +
                             std::to_string(std::lround(a->rgb[2] * 255)) + ")";
                }
            }
        }
        if (runs.size() > 1) runs += ",";
        runs += "{\"text\":" + jsonString(layout->text.substr(from, to - from)) +
                ",\"font\":" + jsonString(cssFont(font)) + ",\"colour\":" + jsonString(colour) + "}";
    }
    runs += "]";
    // The page takes 0 as "no limit", which is what a negative width asks for. A width of 100 *
    // PANGO_SCALE becomes 100 pixels.
    const double maxWidth = layout->width < 0 ? 0 : layout->width / static_cast<double>(PANGO_SCALE);
    const int count = gulpoTextLay(layout->id, runs.c_str(), maxWidth, layout->alignment,
                                   layout->spacing / static_cast<double>(PANGO_SCALE), layout->single ? 1 : 0);
    // Line pointers handed out earlier become invalid here.
    layout->lines.clear();
    layout->lineList.assign(static_cast<size_t>(count), GSList{});
    for (int i = 0; i < count; ++i) layout->lines.push_back({layout, i});
    // A second loop, because push_back may move the lines and their addresses hold only once all
    // are in. The list nodes were given their full number above for the same reason.
    for (int i = 0; i < count; ++i) {
        layout->lineList[i].data = &layout->lines[i];
        layout->lineList[i].next = i + 1 < count ? &layout->lineList[i + 1] : nullptr;
    }
}

int units(double pixels) { return static_cast<int>(std::lround(pixels * PANGO_SCALE)); }

// Reads the last layout as it is, so update() must have run. The rectangle is converted to Pango
// units, but the baseline is left in pixels for the caller to convert.
void lineRect(PangoLayout* layout, int line, PangoRectangle* logical, double* baseline = nullptr,
              int* start = nullptr) {
    double o[6];
    gulpoTextLine(layout->id, line, o);
    if (logical) *logical = {units(o[0]), units(o[1]), units(o[2]), units(o[3])};
    if (baseline) *baseline = o[4];
    if (start) *start = static_cast<int>(o[5]);
}

}  // namespace

extern "C" {

double pango_units_to_double(int i) { return static_cast<double>(i) / PANGO_SCALE; }

void g_object_unref(gpointer object) {
    if (!object) return;
    // There is no reference count on these objects: one call frees them. The cast works because
    // both structs begin with their kind.
    if (*static_cast<int*>(object) == LAYOUT_OBJECT) {
        auto* layout = static_cast<PangoLayout*>(object);
        gulpoTextDrop(layout->id);
        pango_attr_list_unref(layout->attrs);
        delete layout;
    } else {
        delete static_cast<PangoFont*>(object);
    }
}

PangoFontMap* pango_cairo_font_map_get_default(void) {
    static _PangoFontMap map;
    return &map;
}

PangoContext* pango_font_map_create_context(PangoFontMap*) { return new _PangoContext; }
void pango_cairo_context_set_font_options(PangoContext*, const cairo_font_options_t*) {}

PangoFont* pango_font_map_load_font(PangoFontMap*, PangoContext*, const PangoFontDescription* desc) {
    // The browser picks the face; the family asked for is what is reported.
    auto* font = new _PangoFont;
    if (desc) font->description = *desc;
    return font;
}

PangoFontDescription* pango_font_describe(PangoFont* font) {
    auto* d = new _PangoFontDescription;
    if (font) *d = font->description;
    return d;
}

PangoFontDescription* pango_font_description_new(void) { return new _PangoFontDescription; }
void pango_font_description_free(PangoFontDescription* desc) { delete desc; }
void pango_font_description_set_family(PangoFontDescription* desc, const char* family) {
    // A null family falls back to the default one, since a std::string cannot be assigned from
    // null.
    desc->family = family ? family : "sans-serif";
}
const char* pango_font_description_get_family(const PangoFontDescription* desc) {
    // Points into the description, so it is valid only until the family is changed or the
    // description freed.
    return desc ? desc->family.c_str() : nullptr;
}
void pango_font_description_set_absolute_size(PangoFontDescription* desc, double size) { desc->size = size; }
void pango_font_description_set_weight(PangoFontDescription* desc, PangoWeight weight) { desc->weight = weight; }
void pango_font_description_set_style(PangoFontDescription* desc, PangoStyle style) { desc->style = style; }

PangoAttrList* pango_attr_list_new(void) { return new _PangoAttrList; }

void pango_attr_list_unref(PangoAttrList* list) {
    if (!list || --list->refs > 0) return;
    for (Attribute* a : list->attributes) delete a;
    delete list;
}

// The list takes ownership. The attribute must come from one of the two constructors below, since
// the cast back needs a full Attribute. Inserting does not mark a layout dirty, so fill the list
// before giving it to one.
void pango_attr_list_insert(PangoAttrList* list, PangoAttribute* attr) {
    list->attributes.push_back(reinterpret_cast<Attribute*>(attr));
}

PangoAttribute* pango_attr_font_desc_new(const PangoFontDescription* desc) {
    auto* a = new Attribute{};
    a->kind = FONT;
    if (desc) a->font = *desc;
    // Covers the whole text, from 0 to the largest index, until the caller narrows the range.
    a->base.end_index = ~0u;
    return &a->base;
}

PangoAttribute* pango_attr_foreground_new(guint16 red, guint16 green, guint16 blue) {
    auto* a = new Attribute{};
    a->kind = FOREGROUND;
    // Scales 16 bits to 0 to 1. A red of 32768 gives 0.50001, which update() writes as 128.
    a->rgb[0] = red / 65535.0;
    a->rgb[1] = green / 65535.0;
    a->rgb[2] = blue / 65535.0;
    a->base.end_index = ~0u;
    return &a->base;
}

PangoLayout* pango_layout_new(PangoContext*) { return new _PangoLayout; }

void pango_layout_set_text(PangoLayout* layout, const char* text, int length) {
    // A negative length means the text ends at its zero byte, and null text counts as empty. The
    // text is copied, so the caller may free its own.
    layout->text.assign(text ? text : "", text ? static_cast<size_t>(length < 0 ? std::strlen(text) : length) : 0);
    layout->dirty = true;
}

void pango_layout_set_attributes(PangoLayout* layout, PangoAttrList* attrs) {
    // The new list is retained before the old one is released; otherwise setting the same list
    // again could free it.
    if (attrs) ++attrs->refs;
    pango_attr_list_unref(layout->attrs);
    layout->attrs = attrs;
    layout->dirty = true;
}

void pango_layout_set_font_description(PangoLayout* layout, const PangoFontDescription* desc) {
    layout->font = desc ? *desc : _PangoFontDescription{};
    layout->dirty = true;
}

void pango_layout_set_alignment(PangoLayout* layout, PangoAlignment alignment) {
    layout->alignment = alignment;
    layout->dirty = true;
}

void pango_layout_set_justify(PangoLayout*, gboolean) {}  // lines are aligned, not stretched

void pango_layout_set_spacing(PangoLayout* layout, int spacing) {
    layout->spacing = spacing;
    layout->dirty = true;
}

void pango_layout_set_single_paragraph_mode(PangoLayout* layout, gboolean setting) {
    // Line breaks then show as spaces. They keep their one byte, so indices still match the text.
    layout->single = setting != 0;
    layout->dirty = true;
}

void pango_layout_set_width(PangoLayout* layout, int width) {
    layout->width = width;
    layout->dirty = true;
}

// The mode is not used: lines break at spaces first and inside words when they must.
void pango_layout_set_wrap(PangoLayout* layout, PangoWrapMode) { layout->dirty = true; }

void pango_layout_get_extents(PangoLayout* layout, PangoRectangle* ink, PangoRectangle* logical) {
    update(layout);
    PangoRectangle r;
    // Line -1 asks for the whole layout. Ink and logical extents are the same rectangle here.
    lineRect(layout, -1, &r);
    if (ink) *ink = r;
    if (logical) *logical = r;
}

GSList* pango_layout_get_lines_readonly(PangoLayout* layout) {
    update(layout);
    // The nodes belong to the layout: the caller must not free them, and they last until it is
    // laid out again.
    return layout->lineList.empty() ? nullptr : &layout->lineList[0];
}

void pango_layout_line_get_extents(PangoLayoutLine* line, PangoRectangle* ink, PangoRectangle* logical) {
    PangoRectangle r;
    // No update() here: the line exists only because its layout was laid out, and a new layout
    // would invalidate it.
    lineRect(line->layout, line->index, &r);
    if (ink) *ink = r;
    if (logical) *logical = r;
}

void pango_layout_index_to_pos(PangoLayout* layout, int index, PangoRectangle* pos) {
    update(layout);
    double o[4];
    gulpoTextIndexToPos(layout->id, index, o);
    *pos = {units(o[0]), units(o[1]), units(o[2]), units(o[3])};
}

gboolean pango_layout_xy_to_index(PangoLayout* layout, int x, int y, int* index, int* trailing) {
    update(layout);
    int i = 0, t = 0;
    const int inside = gulpoTextXyToIndex(layout->id, x / static_cast<double>(PANGO_SCALE),
                                          y / static_cast<double>(PANGO_SCALE), &i, &t);
    if (index) *index = i;
    if (trailing) *trailing = t;
    return inside;
}

PangoLayoutIter* pango_layout_get_iter(PangoLayout* layout) {
    // Laid out once here, as the iterator's other functions read the lines without updating.
    update(layout);
    return new _PangoLayoutIter{layout, 0};
}

void pango_layout_iter_free(PangoLayoutIter* iter) { delete iter; }

gboolean pango_layout_iter_next_line(PangoLayoutIter* iter) {
    // Stays on the last line and returns 0, so the iterator always names a line that exists.
    if (iter->line + 1 >= static_cast<int>(iter->layout->lines.size())) return 0;
    ++iter->line;
    return 1;
}

void pango_layout_iter_get_line_extents(PangoLayoutIter* iter, PangoRectangle* ink, PangoRectangle* logical) {
    PangoRectangle r;
    lineRect(iter->layout, iter->line, &r);
    if (ink) *ink = r;
    if (logical) *logical = r;
}

int pango_layout_iter_get_index(PangoLayoutIter* iter) {
    int start = 0;
    lineRect(iter->layout, iter->line, nullptr, nullptr, &start);
    return start;
}

int pango_layout_iter_get_baseline(PangoLayoutIter* iter) {
    double baseline = 0;
    lineRect(iter->layout, iter->line, nullptr, &baseline);
    // Measured from the top of the layout, not of the line.
    return units(baseline);
}

PangoLayoutLine* pango_layout_iter_get_line_readonly(PangoLayoutIter* iter) {
    if (iter->layout->lines.empty()) return nullptr;
    return &iter->layout->lines[static_cast<size_t>(iter->line)];
}

// Nothing to do: measuring uses a canvas of its own, so the transformation of the cairo context
// does not affect the layout.
void pango_cairo_update_layout(cairo_t*, PangoLayout*) {}

void pango_cairo_show_layout_line(cairo_t* cr, PangoLayoutLine* line) {
    if (!line) return;
    int canvas = 0;
    cairo_matrix_t m;
    double x = 0, y = 0, rgba[4];
    // Without a current point nothing is drawn. Otherwise the target canvas is up to date with its
    // pixels on return.
    if (!canvasText::drawContext(cr, canvas, m, x, y, rgba)) return;
    // The matrix goes in canvas order: xx, yx, xy, yy. The current point, already in device space,
    // takes the place of the matrix's own translation, so the baseline starts there.
    gulpoTextDraw(line->layout->id, line->index, canvas, m.xx, m.yx, m.xy, m.yy, x, y, rgba[0], rgba[1], rgba[2],
                  rgba[3]);
    // Without this mark the next flush would skip the copy and the pixels would lack the text.
    canvasText::drawn(cr);
}

}  // extern "C"
