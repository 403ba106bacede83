/*
 * Builds font records by choosing characters, measuring their glyphs, packing them, drawing them
 * at each variant density and compressing the pages. Layout runs serially for each font and fixes
 * the boxes in grid cells. Glyph drawing and page encoding then run as two parallel stages over
 * slots allocated beforehand, so tasks share the fonts but write to separate elements. The stages
 * must keep their order: drawing needs the layout, and encoding needs both the drawn glyphs and
 * the record that fillRecord() has sized.
 */
#include "FontBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "Atlas.h"
#include "Parallel.h"
#include "tools/swg/SwgWriter.h"

namespace swgpack {

namespace {

// FreeType's library handle lives as long as the process: cairo may keep
// font faces (and so their FT_Face) cached after a build returns.
FT_Library freetype() {
    // A function-local static is initialised once even when threads race for it. If initialisation
    // throws, the next call tries again.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("cannot start FreeType");
        return lib;
    }();
    return library;
}

// FreeType requires opening and closing faces on a shared library handle to be serialised, so both
// take this lock.
std::mutex& freetypeMutex() {
    static std::mutex m;
    return m;
}

// One font file opened for cairo (drawing, metrics) and HarfBuzz (kerning).
class Face {
public:
    Face(const std::string& path, const std::string& where) {
        std::lock_guard<std::mutex> lock(freetypeMutex());
        if (FT_New_Face(freetype(), path.c_str(), 0, &ft_) != 0)
            throw std::runtime_error(where + ": cannot open font file " + path);
        cairo_ = cairo_ft_font_face_create_for_ft_face(ft_, 0);
        // cairo identifies user data by the address of the key, so the key is static and its
        // contents do not matter.
        static const cairo_user_data_key_t key{};
        // cairo closes the FreeType face when it drops its last reference.
        if (cairo_font_face_set_user_data(cairo_, &key, ft_, [](void* face) {
                // Runs when cairo releases the face, which may be after this Face object is gone.
                // The mutex is not recursive, so the last reference must not be dropped by a
                // thread that already holds it.
                std::lock_guard<std::mutex> inner(freetypeMutex());
                FT_Done_Face(static_cast<FT_Face>(face));
            }) != CAIRO_STATUS_SUCCESS) {
            // The callback was not attached, so the FreeType face has to be closed by hand, after
            // cairo's reference is dropped. The lock is already held here.
            cairo_font_face_destroy(cairo_);
            FT_Done_Face(ft_);
            throw std::runtime_error(where + ": cannot use font file " + path);
        }
        // HarfBuzz opens the file on its own instead of sharing the FreeType face that cairo uses.
        hbBlob_ = hb_blob_create_from_file(path.c_str());
        hbFace_ = hb_face_create(hbBlob_, 0);
        hbFont_ = hb_font_create(hbFace_);
        upem_ = static_cast<int>(hb_face_get_upem(hbFace_));
        // With the scale set to the units per em, shaping results come out in font units, and
        // dividing by upem_ turns them into ems.
        hb_font_set_scale(hbFont_, upem_, upem_);
    }
    ~Face() {
        hb_font_destroy(hbFont_);
        hb_face_destroy(hbFace_);
        hb_blob_destroy(hbBlob_);
        cairo_font_face_destroy(cairo_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    unsigned glyphIndex(char32_t c) const { return FT_Get_Char_Index(ft_, c); }
    cairo_font_face_t* cairo() const { return cairo_; }

    // Kerning between two characters, in em units (0 when none).
    double kerning(char32_t a, char32_t b) const {
        hb_buffer_t* buf = hb_buffer_create();
        const uint32_t text[2] = {uint32_t(a), uint32_t(b)};
        hb_buffer_add_utf32(buf, text, 2, 0, 2);
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, HB_SCRIPT_LATIN);
        hb_buffer_set_language(buf, hb_language_from_string("en", -1));
        // Ligatures and contextual alternates are switched off so that the pair stays two separate
        // glyphs whose advances can be compared.
        static const hb_feature_t noLigatures[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                                   {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                                   {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}};
        hb_shape(hbFont_, buf, noLigatures, 3);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        double kern = 0;
        // The kerning is the shaped advance of the first glyph minus its plain advance. With 1000
        // units per em, 520 against 560 gives -40, or -0.04 em. If shaping yields other than two
        // glyphs, the pair counts as having none.
        if (count == 2) kern = pos[0].x_advance - hb_font_get_glyph_h_advance(hbFont_, info[0].codepoint);
        hb_buffer_destroy(buf);
        return kern / upem_;
    }

private:
    FT_Face ft_ = nullptr;
    cairo_font_face_t* cairo_ = nullptr;
    hb_blob_t* hbBlob_ = nullptr;
    hb_face_t* hbFace_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    int upem_ = 1000;
};

// Unhinted outlines and metrics, so every density draws the same shape.
void setFont(cairo_t* cr, const Face& face, double size) {
    cairo_set_font_face(cr, face.cairo());
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void setRgb(cairo_t* cr, unsigned c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

// Position and size of one glyph in grid cells, shared by all variants. A glyph without ink, such
// as a space, keeps a zero box but still has its advance.
struct GlyphLayout {
    char32_t code = 0;
    unsigned index = 0;
    int cellX0 = 0, cellY0 = 0;  // top-left of the glyph box, cells from the pen on the baseline
    int cellsW = 0, cellsH = 0;
    double advance = 0;  // logical units
};

// Everything one font carries through the stages. It points into the catalog, which must therefore
// outlive the build.
struct FontJob {
    const assets::FontSource* source = nullptr;
    std::unique_ptr<Face> face;
    DensityGrid grid;
    std::vector<GlyphLayout> glyphs;
    std::unique_ptr<Atlas> atlas;
    std::vector<std::vector<Bitmap>> rendered;  // [variant][glyph]
    double base = 0, lineHeight = 0;            // logical units
    swg::FontRecord record;
};

// Measures each character once, in logical units on a 1x1 canvas, and turns the ink box into whole
// grid cells. base and lineHeight are set here and read later by fillRecord().
void layoutGlyphs(FontJob& job, const std::u32string& chars) {
    const assets::FontSource& f = *job.source;
    Canvas probe(1, 1);
    cairo_t* cr = probe.context();
    setFont(cr, *job.face, f.size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // The baseline sits on a whole source pixel so glyph offsets are exact.
    job.base = std::round(fe.ascent * f.density) / f.density;
    job.lineHeight = fe.height;
    // The outline width is in logical units while the padding is in source pixels, hence the
    // division.
    const double grow = f.outlineWidth + f.padding / f.density;
    const double cpu = job.grid.cellsPerUnit();
    for (char32_t c : chars) {
        GlyphLayout g;
        g.code = c;
        g.index = job.face->glyphIndex(c);
        if (g.index == 0) {
            throw std::runtime_error(f.file + ": font " + f.registryName + ": the font file " + f.fontFile +
                                     " has no glyph for U+" + [&] {
                                         char hex[16];
                                         std::snprintf(hex, sizeof hex, "%04X", unsigned(c));
                                         return std::string(hex);
                                     }());
        }
        cairo_glyph_t glyph{g.index, 0, 0};
        cairo_text_extents_t te;
        cairo_glyph_extents(cr, &glyph, 1, &te);
        g.advance = te.x_advance;
        if (te.width > 0 && te.height > 0) {
            // Flooring the near edge and ceiling the far one keeps all the ink inside. With one
            // cell per unit, bearing 0.6, width 7.1 and grow 1, the box runs from floor(-0.4) = -1
            // to ceil(8.7) = 9, which is 10 cells.
            g.cellX0 = static_cast<int>(std::floor((te.x_bearing - grow) * cpu));
            g.cellY0 = static_cast<int>(std::floor((te.y_bearing - grow) * cpu));
            g.cellsW = static_cast<int>(std::ceil((te.x_bearing + te.width + grow) * cpu)) - g.cellX0;
            g.cellsH = static_cast<int>(std::ceil((te.y_bearing + te.height + grow) * cpu)) - g.cellY0;
        }
        job.glyphs.push_back(g);
    }
}

Bitmap renderGlyph(const FontJob& job, const GlyphLayout& g, size_t variant) {
    // An empty bitmap is enough for a glyph without ink, since blitExtruded() ignores it.
    if (g.cellsW == 0) return {};
    const assets::FontSource& f = *job.source;
    const int r = job.grid.pixelsPerCell[variant];
    Canvas canvas(g.cellsW * r, g.cellsH * r);
    cairo_t* cr = canvas.context();
    // The shift is given in pixels, so it must come before the scale. With cellX0 = -3 and 2
    // pixels per cell, the pen lands at x = 6, leaving room for what lies to its left.
    cairo_translate(cr, -g.cellX0 * r, -g.cellY0 * r);
    cairo_scale(cr, job.grid.variants[variant], job.grid.variants[variant]);
    setFont(cr, *job.face, f.size);
    cairo_glyph_t glyph{g.index, 0, 0};
    cairo_glyph_path(cr, &glyph, 1);
    if (f.outlineWidth > 0) {
        setRgb(cr, f.outline);
        cairo_set_line_width(cr, f.outlineWidth * 2);  // half of the stroke lies under the fill
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The stroke keeps the path so the fill below can reuse it. Filling last covers the inner
        // half of the stroke.
        cairo_stroke_preserve(cr);
    }
    setRgb(cr, f.fill);
    cairo_fill(cr);
    return canvas.bitmap();
}

// Rounds to whole source pixels and throws if the result does not fit 16 signed bits. 18.5 units
// at density 2 become 37.
int16_t sourcePixels(double logical, double density, const std::string& what, const assets::FontSource& f) {
    const double v = std::round(logical * density);
    if (v < -32768 || v > 32767)
        throw std::runtime_error(f.file + ": font " + f.registryName + ": " + what + " too large for the file");
    return static_cast<int16_t>(v);
}

// Fills in the metrics, glyphs and kernings, and sizes the Pages and Variants arrays. The variants
// themselves stay empty until the encoding tasks assign them, so this has to run before those
// start.
void fillRecord(FontJob& job) {
    const assets::FontSource& f = *job.source;
    const Atlas& atlas = *job.atlas;
    const int spc = job.grid.sourcePerCell;
    swg::FontRecord& r = job.record;
    r.Density = static_cast<float>(f.density);
    r.Format = swg::TEXTURE_BGRA;
    r.Name = f.face;
    r.Size = static_cast<uint8_t>(f.size);
    r.Style = static_cast<uint8_t>(f.style);
    r.LineHeight = static_cast<float>(job.lineHeight);
    r.Base = static_cast<float>(job.base);
    r.Pages.resize(atlas.pageCount());
    for (size_t p = 0; p < atlas.pageCount(); ++p) {
        r.Pages[p].Width = static_cast<uint16_t>(atlas.pageCells(p).width * spc);
        r.Pages[p].Height = static_cast<uint16_t>(atlas.pageCells(p).height * spc);
        r.Pages[p].Variants.resize(job.grid.variants.size());
    }
    const int16_t baseSource = sourcePixels(job.base, f.density, "base", f);
    for (size_t i = 0; i < job.glyphs.size(); ++i) {
        const GlyphLayout& g = job.glyphs[i];
        swg::Glyph out;
        out.Code = uint32_t(g.code);
        out.X = static_cast<uint16_t>(atlas.cellOf(i).x * spc);
        out.Y = static_cast<uint16_t>(atlas.cellOf(i).y * spc);
        out.Width = static_cast<uint16_t>(g.cellsW * spc);
        out.Height = static_cast<uint16_t>(g.cellsH * spc);
        out.OffsetX = static_cast<int16_t>(g.cellX0 * spc);
        // Converts the box top from baseline-relative to line-relative. With a base of 40 source
        // pixels, cellY0 = -15 and 2 source pixels per cell, the offset is 40 - 30 = 10.
        out.OffsetY = static_cast<int16_t>(baseSource + g.cellY0 * spc);
        out.Advance = sourcePixels(g.advance, f.density, "advance", f);
        r.Pages[atlas.pageOf(i)].Glyphs.push_back(out);
    }
    // Tries each ordered pair, so the printable ASCII set alone means 95 x 95 = 9025 shaping
    // calls. Pairs that round to 0 source pixels are dropped; the rest are stored on the page of
    // the first character.
    for (size_t i = 0; i < job.glyphs.size(); ++i) {
        for (const GlyphLayout& second : job.glyphs) {
            const double em = job.face->kerning(job.glyphs[i].code, second.code);
            const int16_t amount = sourcePixels(em * f.size, f.density, "kerning", f);
            if (amount != 0)
                r.Pages[atlas.pageOf(i)].Kernings.push_back(
                    {uint32_t(job.glyphs[i].code), uint32_t(second.code), amount});
        }
    }
}

}  // namespace

std::u32string FontBuilder::characters(const assets::Catalog& catalog, const assets::FontSource& font) {
    // The set removes duplicates and yields the characters in ascending code order, which becomes
    // the glyph order.
    std::set<char32_t> chars;
    for (char32_t c = 0x20; c <= 0x7E; ++c) chars.insert(c);
    std::set<std::string> ids(font.strings.begin(), font.strings.end());
    // Text objects of the animations that set a string in this font.
    for (const auto& [name, anim] : catalog.anims)
        for (const kivo::RenderObjectData& o : anim.data->RenderObjects)
            if (kivo::RenderObjectData::isTextKind(o.Type) && o.textStyle().FontRegistryID == font.registryName &&
                o.textStyle().TextID)
                ids.insert(*o.textStyle().TextID);
    // Each string is looked up in each locale, so a character used in just one translation is
    // included too. Control characters such as line breaks are left out, as they need no glyph.
    for (const std::string& locale : catalog.locales())
        for (const std::string& id : ids)
            for (char32_t c : assets::utf8ToUtf32(catalog.text(locale, id)))
                if (c >= 0x20) chars.insert(c);
    return std::u32string(chars.begin(), chars.end());
}

std::vector<swg::FontRecord> FontBuilder::build(const assets::Catalog& catalog, int jobs,
                                                std::vector<FontReport>* report) {
    std::vector<FontJob> fonts;
    for (const auto& [name, source] : catalog.fonts) {
        FontJob job;
        job.source = &source;
        const std::string where = source.file + ": font " + name;
        job.face = std::make_unique<Face>(source.fontFile, where);
        job.grid = DensityGrid::make(source.density, source.variants, where);
        layoutGlyphs(job, characters(catalog, source));
        std::vector<PackSize> sizes;
        for (const GlyphLayout& g : job.glyphs) sizes.push_back({g.cellsW, g.cellsH});
        job.atlas = std::make_unique<Atlas>(job.grid, sizes, false, where);
        // All result slots exist before drawing starts, so parallel tasks assign to separate
        // elements and no vector grows under them.
        job.rendered.assign(job.grid.variants.size(), std::vector<Bitmap>(job.glyphs.size()));
        fonts.push_back(std::move(job));
    }

    struct RasterTask {
        FontJob* font;
        size_t variant, glyph;
    };
    // Tasks hold pointers into fonts, so they are built only after that vector has stopped
    // growing.
    std::vector<RasterTask> tasks;
    for (FontJob& job : fonts)
        for (size_t v = 0; v < job.grid.variants.size(); ++v)
            for (size_t g = 0; g < job.glyphs.size(); ++g) tasks.push_back({&job, v, g});
    parallelFor(tasks.size(), jobs, [&](size_t i) {
        const RasterTask& t = tasks[i];
        t.font->rendered[t.variant][t.glyph] = renderGlyph(*t.font, t.font->glyphs[t.glyph], t.variant);
    });

    struct EncodeTask {
        FontJob* font;
        size_t page, variant;
    };
    std::vector<EncodeTask> encodes;
    for (FontJob& job : fonts) {
        fillRecord(job);
        for (size_t p = 0; p < job.atlas->pageCount(); ++p)
            for (size_t v = 0; v < job.grid.variants.size(); ++v) encodes.push_back({&job, p, v});
    }
    // Each task composes one page at one variant and compresses it into its own slot of the
    // record. All glyph drawing must be finished by now, because compose() reads the bitmaps of
    // the whole page.
    parallelFor(encodes.size(), jobs, [&](size_t i) {
        const EncodeTask& t = encodes[i];
        const Bitmap image = t.font->atlas->compose(t.page, t.variant, t.font->rendered[t.variant]);
        t.font->record.Pages[t.page].Variants[t.variant] = swg::SwgWriter::bgraVariant(
            static_cast<float>(t.font->grid.variants[t.variant]), static_cast<uint16_t>(image.width),
            static_cast<uint16_t>(image.height), image.bgraBytes());
    });

    std::vector<swg::FontRecord> out;
    for (FontJob& job : fonts) {
        // The counts are taken before the record is moved out below; afterwards its pages could no
        // longer be relied on.
        if (report) {
            size_t kernings = 0;
            for (const auto& p : job.record.Pages) kernings += p.Kernings.size();
            report->push_back({job.source->registryName, job.glyphs.size(), kernings, job.record.Pages.size()});
        }
        out.push_back(std::move(job.record));
    }
    return out;
}

}  // namespace swgpack
