#pragma once
// A text display set with Pango: static, dynamic or input text with a
// default format and per-range formats, auto-size, word wrap, multi-line,
// horizontal and vertical scrolling, per-character bounds, caret and
// selection, keyboard editing limited by a restriction pattern.
//
// Indices count characters (Unicode code points; the same as UTF-16 units
// for all text outside the astral planes). The text sits 2 pixels inside
// the field's box on every side.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display/DisplayObject.h"
#include "runtime/display/TextFormat.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace runtime {

class KeyboardEvent;

enum class TextFieldType { STATIC, DYNAMIC, INPUT };
enum class TextFieldAutoSize { NONE, LEFT, CENTER, RIGHT };

class TextField : public DisplayObject {
public:
    static constexpr const char* CHANGE = "change";  // the user edited the text
    static constexpr const char* SCROLL = "scroll";  // scrollH, scrollV or their maxima moved
    static constexpr double GUTTER = 2;              // the text's inset from the box on every side
    // Sizes from a file can be anything; the layout uses font sizes within
    // 1..MaxFontSize pixels and lengths (leading, box width) within
    // +-MaxLength, so they fit the text engine's integer units.
    static constexpr double MaxFontSize = 4096;
    static constexpr double MaxLength = 1e6;
    // Glyphs are drawn while the largest font size times the drawing's scale
    // stays within MaxGlyphSize device pixels, far beyond any screen. The
    // font rasteriser holds sizes up to 65,535 px; a larger one fails, and
    // that failure leaves the font unusable for the rest of the process (and
    // the font object being made leaked). Half of it leaves room for slant.
    static constexpr double MaxGlyphSize = 32768;

    TextField();
    ~TextField() override;

    // The installed family that fontconfig picks for a family name ("Arial"
    // gives a metric-compatible face such as "Liberation Sans").
    static std::string resolveFontFamily(const std::string& family, bool bold = false, bool italic = false);

    std::string text() const;  // UTF-8
    void setText(const std::string& utf8);
    void appendText(const std::string& utf8);
    // Appends pieces of text, each in the default format changed by its own
    // (only its set fields count), and lays the text out once for all.
    struct Run {
        std::string utf8;
        TextFormat format;
    };
    void appendRuns(const std::vector<Run>& runs);
    // Edits while the layout is held change the text at once and lay it out
    // once, when it is released or first measured (a field that sizes
    // itself to its text lays out at once).
    void holdLayout();
    void releaseLayout();
    // Replaces characters [begin, end) with new text in the format of the character at begin.
    void replaceText(int beginIndex, int endIndex, const std::string& utf8);
    void replaceSelectedText(const std::string& utf8);
    int length() const { return static_cast<int>(text_.size()); }

    // The format new text gets; only set fields count, the rest keeps the defaults.
    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    void setDefaultTextFormat(const TextFormat& format);
    // Applies the set fields to [begin, end); -1 for both means the whole text.
    void setTextFormat(const TextFormat& format, int beginIndex = -1, int endIndex = -1);
    // The fields shared by all of [begin, end) (the whole text for -1).
    TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;
    void setTextColor(uint32_t color);
    uint32_t textColor() const;

    TextFieldType type() const { return type_; }
    void setType(TextFieldType t);
    bool selectable() const { return selectable_; }
    void setSelectable(bool on);
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    bool multiline() const { return multiline_; }
    void setMultiline(bool on);
    bool embedFonts() const { return embedFonts_; }
    void setEmbedFonts(bool on) { embedFonts_ = on; }  // system fonts are always used
    bool background() const { return background_; }
    void setBackground(bool on);
    uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(uint32_t c);
    bool border() const { return border_; }
    void setBorder(bool on);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t c);
    // Input restriction: null accepts everything; "a-z", "^`" (all but a backtick),
    // "0-9^5" style ranges with ^ switching to exclusion and \ escaping.
    const std::optional<std::string>& restrict() const { return restrict_; }
    void setRestrict(std::optional<std::string> pattern);
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = n; }

    // Box size; width and height of a field are its box, not its scale.
    double boxWidth() const { return width_; }
    double boxHeight() const { return height_; }
    void setBoxWidth(double w);
    void setBoxHeight(double h);

    double textWidth() const { return layOutIfDue(), textWidth_; }
    double textHeight() const { return layOutIfDue(), textHeight_; }
    int numLines() const { return layOutIfDue(), static_cast<int>(lines_.size()); }
    int scrollH() const { return scrollH_; }
    void setScrollH(int px);
    int maxScrollH() const;
    int scrollV() const { return scrollV_; }  // first visible line, from 1
    void setScrollV(int line);
    int maxScrollV() const;
    int bottomScrollV() const;

    // Box of one character in the field's space (scrolling applied); none out of range.
    std::optional<Rectangle> getCharBoundaries(int charIndex) const;
    // -1 when the point is on no character.
    int getCharIndexAtPoint(double x, double y) const;
    int getLineIndexAtPoint(double x, double y) const;
    int getLineIndexOfChar(int charIndex) const;
    int getLineOffset(int lineIndex) const;

    int caretIndex() const { return caret_; }
    int selectionBeginIndex() const { return std::min(anchor_, caret_); }
    int selectionEndIndex() const { return std::max(anchor_, caret_); }
    // Selects [begin, end); the caret goes to end.
    void setSelection(int beginIndex, int endIndex);
    // Applies a key press as typing or caret movement (input fields only);
    // returns true when it changed the text.
    bool applyKey(const KeyboardEvent& e);
    // Puts the caret at the character nearest to a local point.
    void placeCaretAt(double x, double y);
    bool isCharAllowed(char32_t c) const;

    void renderContent(DrawContext& context, const RenderOptions& options) override;
    Rectangle localBounds(bool withStrokes) const override;
    bool hitTestLocal(double x, double y) const override;

private:
    struct Line {
        int start = 0;   // first character
        double top = 0;  // in layout pixels
        double height = 0;
    };
    uint32_t formatIndex(const TextFormat& full);
    void relayout();  // now, or once the held layout is released
    void layOut();
    void layOutIfDue() const;
    void clampScroll();
    void insertText(int at, const std::u32string& s, uint32_t fmt);
    void eraseText(int begin, int end);
    void editTo(int begin, int end, const std::u32string& s);
    void keepCaretVisible();
    double alignShift() const;
    int byteToChar(int byte) const;
    bool glyphsFit(cairo_t* cr) const;  // see MaxGlyphSize
    void drawVisibleLines(cairo_t* cr) const;

    std::u32string text_;
    std::vector<uint32_t> charFormat_;  // per character, into formats_
    std::vector<TextFormat> formats_;   // fully set formats
    TextFormat defaultFormat_;
    TextFieldType type_ = TextFieldType::DYNAMIC;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::NONE;
    bool selectable_ = true;
    bool wordWrap_ = false;
    bool multiline_ = false;
    bool embedFonts_ = false;
    bool background_ = false;
    bool border_ = false;
    uint32_t backgroundColor_ = 0xFFFFFF;
    uint32_t borderColor_ = 0;
    std::optional<std::string> restrict_;
    int maxChars_ = 0;
    double width_ = 100, height_ = 100;
    int scrollH_ = 0, scrollV_ = 1;
    int caret_ = 0, anchor_ = 0;

    struct LayoutDeleter {
        void operator()(PangoLayout* layout) const;
    };
    std::unique_ptr<PangoLayout, LayoutDeleter> layout_;
    std::string utf8_;
    std::vector<int> byteOfChar_;  // utf8 offset of each character, plus the end
    std::vector<Line> lines_;
    double textWidth_ = 0, textHeight_ = 0;
    double largestFontSize_ = 1;  // in layout pixels, of every run and the empty line
    bool layoutHeld_ = false, layoutDue_ = false;
};

}  // namespace runtime
