// TextField: text and formats (top), Pango layout and metrics, scrolling and
// character geometry, editing and the restriction pattern, drawing.

#include "runtime/display/TextField.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "runtime/display/Stage.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/display/CairoDrawContext.h"

namespace runtime {

namespace {

// Pango keeps sizes and lengths as ints of 1/1024 pixel: what a damaged file
// gives is brought into range before it is converted.
double fontSize(double px) { return std::isnan(px) ? 1 : std::clamp(px, 1.0, TextField::MaxFontSize); }

// NaN passes through std::clamp unchanged and has no defined conversion to int, so it is turned
// into 0 first. The largest result is 1e6 * 1024 = 1,024,000,000, which still fits a 32-bit int.
int pangoUnits(double px) {
    return std::isnan(px) ? 0
                          : static_cast<int>(std::clamp(px, -TextField::MaxLength, TextField::MaxLength) * PANGO_SCALE);
}

PangoContext* sharedContext() {
    // One context for measuring and drawing; cairo re-targets it per surface.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* fo = cairo_font_options_create();
        // With metric hinting off, glyph advances are not rounded to whole pixels, so measured
        // widths scale evenly with the font size.
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, fo);
        cairo_font_options_destroy(fo);
        return c;
    }();
    return context;
}

// Gives a value to the fields that layOut() dereferences without a check (font, size, color, bold,
// italic). Formats stored in formats_ are built by merging onto this one, so they stay full as
// well.
TextFormat fullDefault() {
    TextFormat f("Times New Roman", 12, 0, false, false);
    f.align = TextFormatAlign::LEFT;
    f.leading = 0;
    return f;
}

// Reads one sequence per pass: the lead byte gives the length n and the top bits, and each
// following byte adds six more. E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
        else {
            out.push_back(0xFFFD);  // a stray byte shows as the replacement character
            ++i;
            continue;
        }
        // A sequence cut off by the end of the string gives one replacement character for all the
        // bytes left.
        if (i + n > s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = s[i + k];
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogates and values above 0x10FFFF are no characters, even when their bytes are well
        // formed.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        out.push_back(cp);
        // After a bad continuation byte only the lead byte is skipped, so the next byte is read
        // again as a start: C3 41 gives the replacement character and then "A".
        i += ok ? n : 1;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
    else if (c < 0x10000)
        out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            out += static_cast<char>(0x80 | (c & 0x3F));
    else
        out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

// ---- text and formats -------------------------------------------------------

TextField::TextField() : defaultFormat_(fullDefault()) {
    // The layout must exist before relayout() uses it. The first layout also gives lines_ and
    // byteOfChar_ the entries that other methods index without a check.
    layout_.reset(pango_layout_new(sharedContext()));
    formats_.push_back(defaultFormat_);
    relayout();
}

TextField::~TextField() = default;

void TextField::LayoutDeleter::operator()(PangoLayout* layout) const { g_object_unref(layout); }

// The substitution happens when the font map loads a font, so a font is really loaded and then
// asked for its family. The result is empty when no font loads. The name belongs to the
// description and is copied into the string before that is freed.
std::string TextField::resolveFontFamily(const std::string& family, bool bold, bool italic) {
    const FontDescriptionPtr d(pango_font_description_new());
    pango_font_description_set_family(d.get(), family.c_str());
    pango_font_description_set_absolute_size(d.get(), 12 * PANGO_SCALE);
    pango_font_description_set_weight(d.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    const std::unique_ptr<PangoFont, void (*)(void*)> font(
        pango_font_map_load_font(pango_cairo_font_map_get_default(), sharedContext(), d.get()), g_object_unref);
    if (!font) return "";
    const FontDescriptionPtr got(pango_font_describe(font.get()));
    const char* found = pango_font_description_get_family(got.get());
    return found ? found : "";
}

// Equal formats share one index, which lets layOut() find runs by comparing numbers. Entries are
// not removed, so the indices in charFormat_ stay valid. Adding one may move the vector, so don't
// hold a reference into formats_ across this call.
uint32_t TextField::formatIndex(const TextFormat& full) {
    for (size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == full) return static_cast<uint32_t>(i);
    formats_.push_back(full);
    return static_cast<uint32_t>(formats_.size() - 1);
}

// Paragraph ends are kept as "\n" but handed out as "\r": text set as "a\r\nb" reads back as
// "a\rb".
std::string TextField::text() const {
    std::string out;
    for (char32_t c : text_) appendUtf8(out, c == U'\n' ? U'\r' : c);
    return out;
}

// text_ and charFormat_ must keep the same length, so they are changed together here and in
// eraseText(). The caller lays out afterwards, because byteOfChar_ and lines_ still describe the
// old text.
void TextField::insertText(int at, const std::u32string& s, uint32_t fmt) {
    text_.insert(text_.begin() + at, s.begin(), s.end());
    charFormat_.insert(charFormat_.begin() + at, s.size(), fmt);
}

void TextField::eraseText(int begin, int end) {
    text_.erase(text_.begin() + begin, text_.begin() + end);
    charFormat_.erase(charFormat_.begin() + begin, charFormat_.begin() + end);
}

static std::u32string normaliseBreaks(std::u32string s) {
    // "\r\n", "\r" and "\n" all end a paragraph; the field keeps "\n".
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'\r') {
            out.push_back(U'\n');
            // The "\n" of a "\r\n" pair is skipped, so the pair ends one paragraph, while "\r\r"
            // ends two.
            if (i + 1 < s.size() && s[i + 1] == U'\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// All per-range formats are dropped and the new text takes the default format. The selection
// collapses to the old caret position, or to the end of a shorter text.
void TextField::setText(const std::string& utf8) {
    text_.clear();
    charFormat_.clear();
    insertText(0, normaliseBreaks(decodeUtf8(utf8)), formatIndex(defaultFormat_));
    caret_ = anchor_ = std::min(caret_, length());
    relayout();
}

void TextField::appendText(const std::string& utf8) {
    insertText(length(), normaliseBreaks(decodeUtf8(utf8)), formatIndex(defaultFormat_));
    relayout();
}

void TextField::appendRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // The default format is full, so the merged one is too, whatever the run leaves unset.
        TextFormat f = defaultFormat_;
        f.mergeFrom(run.format);
        insertText(length(), normaliseBreaks(decodeUtf8(run.utf8)), formatIndex(f));
    }
    relayout();
}

void TextField::replaceText(int begin, int end, const std::string& utf8) {
    begin = std::clamp(begin, 0, length());
    // The end is clamped against the begin already clamped, so a reversed range becomes a plain
    // insertion: 4, 2 in a text of five characters inserts at 4.
    end = std::clamp(end, begin, length());
    editTo(begin, end, normaliseBreaks(decodeUtf8(utf8)));
}

void TextField::editTo(int begin, int end, const std::u32string& s) {
    // The format is picked before the erase, which may remove the character it comes from. At the
    // end of the text there is no character at begin, so the one before it serves, and typing goes
    // on in the same style.
    uint32_t fmt = begin < length() ? charFormat_[begin]
                   : begin > 0      ? charFormat_[begin - 1]
                                    : formatIndex(defaultFormat_);
    eraseText(begin, end);
    insertText(begin, s, fmt);
    caret_ = anchor_ = begin + static_cast<int>(s.size());
    relayout();
}

void TextField::replaceSelectedText(const std::string& utf8) {
    replaceText(selectionBeginIndex(), selectionEndIndex(), utf8);
}

// Starts from the built-in defaults, not from the current default format, so fields left unset by
// an earlier call don't linger. Text already in the field keeps its formats.
void TextField::setDefaultTextFormat(const TextFormat& format) {
    TextFormat f = fullDefault();
    f.mergeFrom(format);
    defaultFormat_ = f;
}

void TextField::setTextFormat(const TextFormat& format, int begin, int end) {
    // With only the end negative the range is a single character: a begin of 3 means [3, 4).
    if (begin < 0 && end < 0) begin = 0, end = length();
    else if (end < 0) end = begin + 1;
    begin = std::clamp(begin, 0, length());
    end = std::clamp(end, begin, length());
    // Runs of one format map to one merged format: look each up once.
    uint32_t lastFrom = UINT32_MAX, lastTo = 0;
    for (int i = begin; i < end; ++i) {
        // UINT32_MAX is no real index, so the first character always triggers a lookup.
        if (charFormat_[i] != lastFrom) {
            lastFrom = charFormat_[i];
            // A copy, not a reference: formatIndex() below may grow formats_ and move its
            // elements.
            TextFormat merged = formats_[lastFrom];
            merged.mergeFrom(format);
            lastTo = formatIndex(merged);
        }
        charFormat_[i] = lastTo;
    }
    relayout();
}

TextFormat TextField::getTextFormat(int begin, int end) const {
    if (text_.empty()) return defaultFormat_;
    if (begin < 0 && end < 0) begin = 0, end = length();
    else if (end < 0) end = begin + 1;
    // At least one character is always in the range, so the first format can be read without a
    // further check.
    begin = std::clamp(begin, 0, length() - 1);
    end = std::clamp(end, begin + 1, length());
    // Starts with the first character's format and clears each field in which a later character
    // differs. With sizes 12, 12, 14 the size ends up unset. A cleared field stays clear, since an
    // unset value differs from any set one.
    TextFormat f = formats_[charFormat_[begin]];
    for (int i = begin + 1; i < end; ++i) {
        const TextFormat& o = formats_[charFormat_[i]];
        if (f.font != o.font) f.font.reset();
        if (f.size != o.size) f.size.reset();
        if (f.color != o.color) f.color.reset();
        if (f.bold != o.bold) f.bold.reset();
        if (f.italic != o.italic) f.italic.reset();
        if (f.align != o.align) f.align.reset();
        if (f.leading != o.leading) f.leading.reset();
    }
    return f;
}

void TextField::setTextColor(uint32_t color) {
    // Only the color is set, so merging it over the text leaves fonts, sizes and alignment as they
    // are.
    TextFormat f;
    f.color = color & 0xFFFFFF;
    defaultFormat_.color = f.color;
    setTextFormat(f);
}

uint32_t TextField::textColor() const {
    return text_.empty() ? *defaultFormat_.color : formats_[charFormat_[0]].color.value_or(0);
}

// ---- settings ---------------------------------------------------------------

void TextField::setType(TextFieldType t) {
    // The type decides only what is drawn and which keys count, so a redraw is enough and no
    // layout is needed.
    type_ = t;
    invalidate();
}
void TextField::setSelectable(bool on) {
    selectable_ = on;
    invalidate();
}
// Switching to a mode other than NONE lays out at once even while the layout is held, because
// relayout() tests the new value.
void TextField::setAutoSize(TextFieldAutoSize a) {
    autoSize_ = a;
    relayout();
}
void TextField::setWordWrap(bool on) {
    wordWrap_ = on;
    relayout();
}
void TextField::setMultiline(bool on) {
    multiline_ = on;
    relayout();
}
void TextField::setBackground(bool on) {
    background_ = on;
    invalidate();
}
void TextField::setBackgroundColor(uint32_t c) {
    backgroundColor_ = c & 0xFFFFFF;
    invalidate();
}
void TextField::setBorder(bool on) {
    border_ = on;
    invalidate();
}
void TextField::setBorderColor(uint32_t c) {
    borderColor_ = c & 0xFFFFFF;
    invalidate();
}
void TextField::setRestrict(std::optional<std::string> pattern) { restrict_ = std::move(pattern); }

void TextField::setBoxWidth(double w) {
    // The argument order matters: std::max returns its first argument when the comparison fails,
    // so a NaN width becomes 0. With word wrap off, an auto-sizing field replaces this width again
    // during the layout.
    width_ = std::max(0.0, w);
    relayout();
}

void TextField::setBoxHeight(double h) {
    height_ = std::max(0.0, h);
    relayout();
}

// ---- layout -----------------------------------------------------------------

void TextField::holdLayout() { layoutHeld_ = true; }

// Does nothing when a getter has already brought the layout up to date or no edit is waiting.
void TextField::releaseLayout() {
    layoutHeld_ = false;
    layOutIfDue();
}

// Called before lines_, byteOfChar_ or the measured sizes are read, since these describe the old
// text while an edit waits. The hold itself stays on, so later edits wait again.
void TextField::layOutIfDue() const {
    // The field is never a const object; only its layout is brought up to date.
    if (layoutDue_) const_cast<TextField*>(this)->layOut();
}

void TextField::relayout() {
    // A held layout waits, unless the field's size follows its text.
    if (layoutHeld_ && autoSize_ == TextFieldAutoSize::NONE) {
        layoutDue_ = true;
        // The redraw is requested now; renderContent() does the waiting layout if nothing has
        // measured the field before.
        invalidate();
        return;
    }
    layOut();
}

void TextField::layOut() {
    // Cleared first: clampScroll() below asks for the scroll maxima, which call layOutIfDue(), and
    // a flag still set would start this method again without end.
    layoutDue_ = false;
    utf8_.clear();
    byteOfChar_.clear();
    for (char32_t c : text_) {
        byteOfChar_.push_back(static_cast<int>(utf8_.size()));
        appendUtf8(utf8_, c);
    }
    // The extra entry makes byteOfChar_[length()] valid, which run ends and a caret after the last
    // character need. For "aé€" the offsets are 0, 1, 3, 6.
    byteOfChar_.push_back(static_cast<int>(utf8_.size()));
    pango_layout_set_text(layout_.get(), utf8_.data(), static_cast<int>(utf8_.size()));

    // One attribute set per run of equal formats.
    PangoAttrList* attrs = pango_attr_list_new();
    // The first character's format also decides alignment and leading for the whole field, as
    // these are properties of the layout and not of a run.
    const TextFormat& first = text_.empty() ? defaultFormat_ : formats_[charFormat_[0]];
    largestFontSize_ = fontSize(*first.size);
    for (int i = 0; i < length();) {
        int j = i;
        while (j < length() && charFormat_[j] == charFormat_[i]) ++j;
        const TextFormat& f = formats_[charFormat_[i]];
        largestFontSize_ = std::max(largestFontSize_, fontSize(*f.size));
        const FontDescriptionPtr fd(pango_font_description_new());
        pango_font_description_set_family(fd.get(), f.font->c_str());
        // An absolute size is in pixels, where the plain size call would take points. 12 px is
        // passed as 12288.
        pango_font_description_set_absolute_size(fd.get(), fontSize(*f.size) * PANGO_SCALE);
        pango_font_description_set_weight(fd.get(), *f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(fd.get(), *f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoAttribute* a = pango_attr_font_desc_new(fd.get());  // copies the description
        // Pango counts attribute ranges in UTF-8 bytes, with the end excluded, so character
        // indices go through byteOfChar_.
        a->start_index = byteOfChar_[i];
        a->end_index = byteOfChar_[j];
        // The list takes ownership of the attribute, so it is not freed here and the variable can
        // be reused.
        pango_attr_list_insert(attrs, a);
        uint32_t c = *f.color;
        // Pango colours have 16 bits per channel. Multiplying by 257 maps 0..255 exactly onto
        // 0..65535: 0x80 becomes 0x8080.
        a = pango_attr_foreground_new(((c >> 16) & 0xFF) * 257, ((c >> 8) & 0xFF) * 257, (c & 0xFF) * 257);
        a->start_index = byteOfChar_[i];
        a->end_index = byteOfChar_[j];
        pango_attr_list_insert(attrs, a);
        i = j;
    }
    pango_layout_set_attributes(layout_.get(), attrs);
    // The layout holds its own reference to the list, so this one is given back.
    pango_attr_list_unref(attrs);
    // The empty text still has a line of the default font's height.
    const FontDescriptionPtr fd(pango_font_description_new());
    pango_font_description_set_family(fd.get(), first.font->c_str());
    pango_font_description_set_absolute_size(fd.get(), fontSize(*first.size) * PANGO_SCALE);
    pango_layout_set_font_description(layout_.get(), fd.get());

    TextFormatAlign align = first.align.value_or(TextFormatAlign::LEFT);
    pango_layout_set_alignment(layout_.get(), align == TextFormatAlign::CENTER  ? PANGO_ALIGN_CENTER
                                              : align == TextFormatAlign::RIGHT ? PANGO_ALIGN_RIGHT
                                                                                : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout_.get(), align == TextFormatAlign::JUSTIFY);
    pango_layout_set_spacing(layout_.get(), pangoUnits(first.leading.value_or(0)));
    // In single paragraph mode Pango doesn't break at "\n", so a field that is not multiline keeps
    // its text in one paragraph.
    pango_layout_set_single_paragraph_mode(layout_.get(), !multiline_);
    if (wordWrap_) {
        // A negative width would mean no wrapping to Pango, so a box narrower than its gutters
        // still gets 1 unit: a width of 3 gives 3 - 4 = -1 px, or -1024 units, raised to 1.
        pango_layout_set_width(layout_.get(), std::max(1, pangoUnits(width_ - 2 * GUTTER)));
        // Lines break between words, and inside a word only when it is too long for a line of its
        // own.
        pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout_.get(), -1);
    }

    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    textWidth_ = text_.empty() ? 0 : std::ceil(pango_units_to_double(logical.width));
    textHeight_ = std::ceil(pango_units_to_double(logical.height));
    if (wordWrap_ && !text_.empty()) {
        // A wrapped layout's logical width is its box; measure the widest line instead.
        double widest = 0;
        for (GSList* l = pango_layout_get_lines_readonly(layout_.get()); l; l = l->next) {
            PangoRectangle r;
            pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &r);
            widest = std::max(widest, pango_units_to_double(r.width));
        }
        textWidth_ = std::ceil(widest);
    }

    lines_.clear();
    // Even an empty layout has one line, so lines_ is never left empty here. The code that reads
    // lines_[scrollV_ - 1] relies on that.
    PangoLayoutIter* it = pango_layout_get_iter(layout_.get());
    do {
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        Line line;
        line.start = byteToChar(pango_layout_iter_get_index(it));
        line.top = pango_units_to_double(r.y);
        line.height = pango_units_to_double(r.height);
        lines_.push_back(line);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);

    if (autoSize_ != TextFieldAutoSize::NONE) {
        double oldW = width_;
        // A wrapped field keeps its width, to which the text was broken, and only its height
        // follows the text.
        if (!wordWrap_) width_ = textWidth_ + 2 * GUTTER;
        height_ = textHeight_ + 2 * GUTTER;
        // Auto-size keeps the left edge, the centre or the right edge in place.
        if (autoSize_ == TextFieldAutoSize::CENTER) setX(x() + (oldW - width_) / 2);
        else if (autoSize_ == TextFieldAutoSize::RIGHT) setX(x() + oldW - width_);
    }
    // Must come after lines_, the text size and the box size are final, because the scroll maxima
    // are computed from them.
    clampScroll();
    invalidate();
}

// The offsets ascend, so a binary search finds the character starting at this byte: with offsets
// 0, 2, 5, byte 2 is character 1. The end offset gives length().
int TextField::byteToChar(int byte) const {
    auto it = std::lower_bound(byteOfChar_.begin(), byteOfChar_.end(), byte);
    return static_cast<int>(it - byteOfChar_.begin());
}

// Horizontal offset of the whole text: unwrapped text is aligned in the box here.
double TextField::alignShift() const {
    layOutIfDue();
    if (wordWrap_) return 0;
    const TextFormat& first = text_.empty() ? defaultFormat_ : formats_[charFormat_[0]];
    // Unwrapped text is laid out without a width, so Pango knows nothing of the box. In a box of
    // 100 with text 60 wide the room is 100 - 4 - 60 = 36: centred text moves by 18, right-aligned
    // text by 36.
    double room = width_ - 2 * GUTTER - textWidth_;
    if (room <= 0) return 0;
    TextFormatAlign a = first.align.value_or(TextFormatAlign::LEFT);
    return a == TextFormatAlign::CENTER ? std::floor(room / 2) : a == TextFormatAlign::RIGHT ? room : 0;
}

// ---- scrolling ---------------------------------------------------------------

int TextField::maxScrollH() const {
    layOutIfDue();
    // Wrapped text is already broken to the box. Otherwise the limit is the overhang: text 150
    // wide in a box of 100 can scroll by 150 - 96 = 54.
    if (wordWrap_) return 0;
    // A box wider than the text (however wide) does not scroll.
    return static_cast<int>(std::clamp(std::ceil(textWidth_ - (width_ - 2 * GUTTER)), 0.0, 1e9));
}

int TextField::maxScrollV() const {
    layOutIfDue();
    if (lines_.empty()) return 1;
    double visible = height_ - 2 * GUTTER;
    // Finds the first line from which the rest of the text fits the box. With ten lines of 14 px
    // and a box 60 high, 56 px are visible; the text ends at 140 and the line at 84 is the first
    // that fits, so the result is 7. Half a pixel of slack absorbs rounding.
    double end = lines_.back().top + lines_.back().height;
    for (size_t k = 0; k < lines_.size(); ++k)
        if (end - lines_[k].top <= visible + 0.5) return static_cast<int>(k) + 1;
    // Reached when even the last line is taller than the box; it can still be scrolled to the top.
    return static_cast<int>(lines_.size());
}

int TextField::bottomScrollV() const {
    layOutIfDue();
    if (lines_.empty()) return 1;
    // scrollV_ counts from 1 and clampScroll() keeps it within lines_ after each layout, so the
    // index is valid once layOutIfDue() has run.
    double top = lines_[scrollV_ - 1].top, visible = height_ - 2 * GUTTER;
    // The first visible line counts even if it doesn't fit whole, so the result is never below
    // scrollV_.
    int last = scrollV_;
    for (size_t k = scrollV_ - 1; k < lines_.size(); ++k)
        if (lines_[k].top + lines_[k].height - top <= visible + 0.5) last = static_cast<int>(k) + 1;
    return last;
}

void TextField::clampScroll() {
    int h = std::clamp(scrollH_, 0, maxScrollH());
    int v = std::clamp(scrollV_, 1, maxScrollV());
    if (h != scrollH_ || v != scrollV_) {
        scrollH_ = h;
        scrollV_ = v;
    }
    // Listeners (the log view's scroll bar) follow every change of content or maxima.
    Event e(SCROLL);
    dispatchEvent(e);
}

void TextField::setScrollH(int px) {
    int h = std::clamp(px, 0, maxScrollH());
    // An unchanged value sends no event, so a listener that writes the same position back doesn't
    // set off another round.
    if (h == scrollH_) return;
    scrollH_ = h;
    invalidate();
    Event e(SCROLL);
    dispatchEvent(e);
}

void TextField::setScrollV(int line) {
    // maxScrollV() first does any waiting layout, so the limit is that of the current text.
    int v = std::clamp(line, 1, maxScrollV());
    if (v == scrollV_) return;
    scrollV_ = v;
    invalidate();
    Event e(SCROLL);
    dispatchEvent(e);
}

// ---- character geometry ------------------------------------------------------

std::optional<Rectangle> TextField::getCharBoundaries(int i) const {
    layOutIfDue();
    if (i < 0 || i >= length()) return std::nullopt;
    PangoRectangle r;
    pango_layout_index_to_pos(layout_.get(), byteOfChar_[i], &r);
    // Turns layout pixels into field pixels: the gutter and alignment shift push the text in,
    // scrollH_ pulls it left, and the top of the first visible line is moved to the gutter.
    double ox = GUTTER + alignShift() - scrollH_, oy = GUTTER - lines_[scrollV_ - 1].top;
    double x = pango_units_to_double(r.x), w = pango_units_to_double(r.width);
    // Pango gives a negative width for right-to-left characters, with x at their right edge.
    if (w < 0) x += w, w = -w;
    return Rectangle{x + ox, pango_units_to_double(r.y) + oy, w, pango_units_to_double(r.height)};
}

int TextField::getCharIndexAtPoint(double x, double y) const {
    layOutIfDue();
    // The reverse of the offsets in getCharBoundaries(), from field pixels back to layout pixels.
    double lx = x - GUTTER - alignShift() + scrollH_, ly = y - GUTTER + lines_[scrollV_ - 1].top;
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(layout_.get(), pangoUnits(lx), pangoUnits(ly), &index, &trailing)) return -1;
    int c = byteToChar(index);
    // A point can resolve to the end of the text, where there is no character; an empty field
    // therefore gives -1 too.
    return c < length() ? c : -1;
}

int TextField::getLineIndexAtPoint(double x, double y) const {
    layOutIfDue();
    (void)x;
    // Only the height counts, so a point beside a short line still finds it. The result counts
    // from 0, unlike scrollV().
    double ly = y - GUTTER + lines_[scrollV_ - 1].top;
    for (size_t k = 0; k < lines_.size(); ++k)
        if (ly >= lines_[k].top && ly < lines_[k].top + lines_[k].height) return static_cast<int>(k);
    return -1;
}

int TextField::getLineIndexOfChar(int i) const {
    layOutIfDue();
    if (i < 0 || i >= length()) return -1;
    // Line starts ascend, so the last line starting at or before the character holds it.
    int line = 0;
    for (size_t k = 0; k < lines_.size(); ++k)
        if (lines_[k].start <= i) line = static_cast<int>(k);
    return line;
}

int TextField::getLineOffset(int lineIndex) const {
    layOutIfDue();
    if (lineIndex < 0 || lineIndex >= numLines()) return -1;
    return lines_[lineIndex].start;
}

// ---- caret, selection, editing ------------------------------------------------

void TextField::setSelection(int begin, int end) {
    // The two ends are not put in order: the anchor stays where the selection began and the caret
    // may lie before it. With 5, 2 the caret is at 2 and the selection getters still give 2 and 5.
    anchor_ = std::clamp(begin, 0, length());
    caret_ = std::clamp(end, 0, length());
    keepCaretVisible();
    invalidate();
}

void TextField::placeCaretAt(double x, double y) {
    layOutIfDue();
    double lx = x - GUTTER - alignShift() + scrollH_, ly = y - GUTTER + lines_[scrollV_ - 1].top;
    int index = 0, trailing = 0;
    // The return value is not needed, because Pango gives the nearest position for a point outside
    // the text too. A trailing value above 0 means the later half of the character, so the caret
    // goes after it: index 3 becomes 4.
    pango_layout_xy_to_index(layout_.get(), pangoUnits(lx), pangoUnits(ly), &index, &trailing);
    int c = std::min(byteToChar(index) + (trailing > 0 ? 1 : 0), length());
    setSelection(c, c);
}

void TextField::keepCaretVisible() {
    layOutIfDue();
    PangoRectangle r;
    pango_layout_index_to_pos(layout_.get(), byteOfChar_[std::clamp(caret_, 0, length())], &r);
    double cx = pango_units_to_double(r.x) + alignShift();
    double room = width_ - 2 * GUTTER;
    // Scrolls just far enough: a caret at 150 with 96 px of room moves the text by 54.
    // setScrollH() still limits this to the scroll maximum.
    if (cx - scrollH_ > room) setScrollH(static_cast<int>(std::ceil(cx - room)));
    else if (cx < scrollH_) setScrollH(static_cast<int>(std::floor(cx)));
    int line = 0;
    for (size_t k = 0; k < lines_.size(); ++k)
        if (lines_[k].start <= caret_) line = static_cast<int>(k);
    if (line + 1 < scrollV_) setScrollV(line + 1);
    else if (line + 1 > bottomScrollV()) setScrollV(scrollV_ + (line + 1 - bottomScrollV()));
}

// The pattern is read left to right; the last range naming a character wins.
bool TextField::isCharAllowed(char32_t c) const {
    if (!restrict_) return true;
    std::u32string p = decodeUtf8(*restrict_);
    // An empty pattern allows nothing, while a pattern that is not set allows everything.
    if (p.empty()) return false;
    bool including = true, result = false;
    size_t i = 0;
    // A leading "^" starts from everything allowed and takes away what follows. Later ones switch
    // between the two: for "0-9^5" the character 5 is first let in by the range and then excluded.
    if (p[0] == U'^') {
        result = true;
        including = false;
        i = 1;
    }
    while (i < p.size()) {
        if (p[i] == U'^') {
            including = !including;
            ++i;
            continue;
        }
        char32_t lo = p[i];
        // An escaped character is taken literally, also when it is "^", "-" or a backslash. A lone
        // backslash at the end stands for itself.
        if (lo == U'\\' && i + 1 < p.size()) lo = p[++i];
        ++i;
        char32_t hi = lo;
        // A "-" with nothing after it is no range and is read as a character of its own on the
        // next pass. A reversed range such as "z-a" matches nothing.
        if (i + 1 < p.size() && p[i] == U'-') {
            hi = p[i + 1];
            i += 2;
            if (hi == U'\\' && i < p.size()) hi = p[i++];
        }
        if (c >= lo && c <= hi) result = including;
    }
    return result;
}

bool TextField::applyKey(const KeyboardEvent& e) {
    if (type_ != TextFieldType::INPUT || e.type() != KeyboardEvent::KEY_DOWN) return false;
    int b = selectionBeginIndex(), en = selectionEndIndex();
    auto move = [&](int to) {
        to = std::clamp(to, 0, length());
        // With shift held the anchor stays and only the caret moves, which grows or shrinks the
        // selection.
        if (e.shiftKey) setSelection(anchor_, to);
        else setSelection(to, to);
    };
    auto edited = [&](int from, int to, const std::u32string& s) {
        // The text, the caret and the scroll position are all updated before the event goes out,
        // so listeners see the finished edit.
        editTo(from, to, s);
        keepCaretVisible();
        Event change(CHANGE, true);
        dispatchEvent(change);
        return true;
    };
    switch (e.keyCode) {
        // Without shift a selection collapses to its near edge instead of moving the caret by one:
        // with 2 to 5 selected this key goes to 2 and the next one to 5. Caret moves return false
        // because the text stays the same.
        case 37: move(b != en && !e.shiftKey ? b : caret_ - 1); return false;
        case 39: move(b != en && !e.shiftKey ? en : caret_ + 1); return false;
        case 36: move(0); return false;
        case 35: move(length()); return false;
        case 8:
            // A selection is removed as a whole; only without one does the key take the single
            // character before the caret, and key 46 the one after it.
            if (b != en) return edited(b, en, U"");
            if (b > 0) return edited(b - 1, b, U"");
            return false;
        case 46:
            if (b != en) return edited(b, en, U"");
            if (b < length()) return edited(b, b + 1, U"");
            return false;
        case 13:
            if (!multiline_) return false;
            return edited(b, en, U"\n");
        case 9: return false;
        default: break;
    }
    // Tested before the typing checks below, which turn away everything pressed with ctrl.
    if (e.ctrlKey && (e.charCode == 'a' || e.charCode == 'A')) {
        setSelection(0, length());
        return false;
    }
    char32_t c = e.charCode;
    if (c < 32 || c == 127 || e.ctrlKey || !isCharAllowed(c)) return false;
    // Counts the text without the selection that typing replaces: at a limit of 10, a full field
    // refuses a character, but with three selected 10 - 3 = 7 lets it in. A limit of 0 or less
    // means none.
    if (maxChars_ > 0 && length() - (en - b) >= maxChars_) return false;
    return edited(b, en, std::u32string(1, c));
}

// ---- drawing ------------------------------------------------------------------

Rectangle TextField::localBounds(bool) const { return {0, 0, width_, height_}; }

bool TextField::hitTestLocal(double x, double y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

bool TextField::glyphsFit(cairo_t* cr) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // No direction is stretched more than the matrix's Frobenius norm.
    const double scale = std::sqrt(m.xx * m.xx + m.yx * m.yx + m.xy * m.xy + m.yy * m.yy);
    // Translation plays no part in the scale. An even scale s has the norm 1.414 * s, so the test
    // gives up somewhat early: a 12 px font drawn 100 times larger counts as about 1697.
    return largestFontSize_ * scale <= MaxGlyphSize;  // false for a scale that is no number
}

void TextField::drawVisibleLines(cairo_t* cr) const {
    // No pango_cairo_update_layout: the shared context keeps fixed font options, so
    // the layout is not set again on every redraw.
    // Only the lines inside the box are drawn: a long log costs what it shows.
    const double visibleTop = lines_[scrollV_ - 1].top, visibleBottom = visibleTop + height_;
    PangoLayoutIter* it = pango_layout_get_iter(layout_.get());
    do {
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        double top = pango_units_to_double(r.y), bottom = top + pango_units_to_double(r.height);
        // In a do-while loop, continue goes to the condition, which moves the iterator on, so
        // skipped lines don't stall the loop.
        if (bottom < visibleTop) continue;
        // Lines come from top to bottom, so nothing after the first one below the box can be
        // visible.
        if (top > visibleBottom) break;
        // Pango draws a line from its baseline, not its top, and the line's x carries the
        // alignment within the layout.
        cairo_move_to(cr, pango_units_to_double(r.x), pango_units_to_double(pango_layout_iter_get_baseline(it)));
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

void TextField::renderContent(DrawContext& context, const RenderOptions&) {
    // Any waiting layout is done first, because the code below reads lines_ and byteOfChar_
    // directly.
    layOutIfDue();
    cairo_t* cr = context.cairo;
    cairo_save(cr);
    if (background_) {
        cairo_rectangle(cr, 0, 0, width_, height_);
        cairo_set_source_rgb(cr, ((backgroundColor_ >> 16) & 0xFF) / 255.0, ((backgroundColor_ >> 8) & 0xFF) / 255.0,
                             (backgroundColor_ & 0xFF) / 255.0);
        cairo_fill(cr);
    }
    if (border_) {
        // A 1 px line is centred on its path, so the half-pixel inset lets it cover whole pixels
        // and stay inside the box.
        cairo_rectangle(cr, 0.5, 0.5, width_ - 1, height_ - 1);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, ((borderColor_ >> 16) & 0xFF) / 255.0, ((borderColor_ >> 8) & 0xFF) / 255.0,
                             (borderColor_ & 0xFF) / 255.0);
        cairo_stroke(cr);
    }
    // Clips the text, selection and caret to the box, so scrolled text doesn't spill out. The clip
    // lasts until cairo_restore().
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    double ox = GUTTER + alignShift() - scrollH_, oy = GUTTER - lines_[scrollV_ - 1].top;
    // From here on the coordinates are layout pixels, so positions from Pango are used as they
    // come.
    cairo_translate(cr, ox, oy);
    const bool focused = stage() && stage()->focus() == this;
    if (focused && selectable_ && selectionBeginIndex() != selectionEndIndex()) {
        // Selected characters get a light box behind them.
        cairo_set_source_rgb(cr, 0.7, 0.8, 1.0);
        for (int i = selectionBeginIndex(); i < selectionEndIndex(); ++i) {
            PangoRectangle r;
            pango_layout_index_to_pos(layout_.get(), byteOfChar_[i], &r);
            cairo_rectangle(cr, pango_units_to_double(r.x), pango_units_to_double(r.y), pango_units_to_double(r.width),
                            pango_units_to_double(r.height));
        }
        cairo_fill(cr);
    }
    // Each run has its own foreground colour from layOut(), so the source colour left by the
    // selection doesn't tint the text. When the glyphs are too large only the text is left out.
    if (glyphsFit(cr)) drawVisibleLines(cr);
    if (focused && type_ == TextFieldType::INPUT) {
        PangoRectangle r;
        // At the end of the text the caret uses the extra last entry of byteOfChar_, so this works
        // for an empty field too.
        pango_layout_index_to_pos(layout_.get(), byteOfChar_[std::clamp(caret_, 0, length())], &r);
        uint32_t c = textColor();
        cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        cairo_rectangle(cr, std::round(pango_units_to_double(r.x)), pango_units_to_double(r.y), 1,
                        pango_units_to_double(r.height));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace runtime
