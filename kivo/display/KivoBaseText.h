#pragma once
// The shared base of text objects: the string (as 16-bit character codes),
// font and size, box limits, fit mode, alignment, colour, an optional solid
// background, and the line flow that measures bitmap text. Subclasses build
// what they draw in bind(), release it in dispose() and draw in render().
//
// Layout is lazy: changes of text, size, width and fit mark the text for a
// reflow, which runs on the next bind, getTextWidth, getTextHeight or
// getLocalBounds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/display/KivoObject.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/text/KivoFont.h"

namespace kivo {

class TextStyleData;
class KivoBaseText;
using KivoBaseTextPtr = std::shared_ptr<KivoBaseText>;

class KivoBaseText : public KivoObject {
public:
    // Fit modes.
    static constexpr uint32_t SCALE = 0;  // shrink uniformly so the longest line fits MaxWidth
    static constexpr uint32_t WRAP = 1;   // break lines at spaces
    static constexpr uint32_t CLIP = 2;   // glyphs outside the box are dropped
    // Alignment (CENTER is also the vertical centring value).
    static constexpr uint32_t LEFT = 0;
    static constexpr uint32_t RIGHT = 1;
    static constexpr uint32_t CENTER = 2;
    static constexpr uint32_t TOP = 0;
    static constexpr uint32_t BOTTOM = 1;

    // Object kinds of a text-style record.
    static constexpr uint32_t KIND_DYNAMIC = 2;
    static constexpr uint32_t KIND_STATIC = 3;
    static constexpr uint32_t KIND_NATIVE = 4;

    ~KivoBaseText() override;

    // A text object for a style record of animation data: the string from
    // the localized table L, the font from the registry (or a native text
    // when RenderObjectData::NativeFontOverride allows the fallback), then
    // width, height, fit, alignment and colour of the record. Raises Error
    // "Unknown font! ..." listing the registered fonts, ArgumentError for a
    // kind that is not a text kind.
    static KivoBaseTextPtr fromTextStyle(const TextStyleData& style, uint32_t kind);

    const std::string& getText() const { return Text; }
    // None becomes the empty string; the current string changes nothing.
    void setText(const std::optional<std::string>& text);

    uint32_t fontSize() const { return FontSize; }
    virtual void setFontSize(uint32_t size);  // 0 is ignored

    double getMaxWidth() const { return MaxWidth; }
    virtual void setMaxWidth(double value);
    double getMaxHeight() const { return MaxHeight; }
    virtual void setMaxHeight(double value);
    double getTextWidth();
    double getTextHeight();
    uint32_t getFit() const { return Fit; }
    virtual void setFit(uint32_t fit);
    uint32_t getHAlign() const { return HAlign; }
    void setHAlign(uint32_t align);
    uint32_t getVAlign() const { return VAlign; }
    void setVAlign(uint32_t align);

    uint32_t color() const { return TextColor; }
    virtual void setColor(uint32_t rgb);

    // A solid box of (TextWidth, TextHeight) drawn behind the text.
    void setBackgroundColor(uint32_t rgb);
    void clearBackgroundColor();
    const KivoQuadPtr& background() const { return Background; }

    bool touchTest(TouchInfo& info, double localX, double localY) override;
    std::optional<Rectangle> getLocalBounds() override;

    // Layout results (as last computed; no reflow).
    const KivoFontPtr& font() const { return Font; }
    bool smoothing() const { return Smoothing; }
    double fontScale() const { return FontScale; }
    double textScale() const { return TextScale; }
    const std::vector<double>& lineLengths() const { return LineLengths; }
    double longestLine() const { return LongestLine; }
    uint32_t numLines() const { return NumLines; }
    bool needsReflow() const { return NeedsReflow; }

protected:
    // Static and dynamic text need a font ("Passed in a null font").
    KivoBaseText(KivoFontPtr font, const std::optional<std::string>& text, bool smoothing, bool needsFont);

    void setStage(KivoStage* stage, bool rebind = false) override;
    // Measures the lines (bitmap text; native text has no line flow).
    virtual void flowText();
    void reflowIfNeeded();
    // Walks the laid-out lines and hands every glyph that falls inside the
    // box to placeGlyph with the line origin, pen x and line top (unscaled
    // by TextScale). With `reportOverrun` a walk that runs out of lines
    // writes a diagnostic.
    void placeGlyphs(bool reportOverrun);
    virtual void placeGlyph(const KivoFontCharacterPtr& /*glyph*/, double /*origin*/, double /*x*/, double /*y*/) {}
    void updateTextScale();
    double fontLineHeight() const { return Font ? Font->LineHeight : 0; }
    // Draws the background quad with the text's colour vectors.
    void drawBackground(const Affine2D& modelView, double orientation);

    // Engine access to objects the text owns but keeps outside the scene graph.
    static void attach(KivoObject& object, KivoStage* stage, bool rebind);
    static void setColourVectors(KivoObject& object, const std::array<double, 4>& mult,
                                 const std::array<double, 4>& add);
    static void setCoordinateParent(KivoObject& object, KivoObjectContainer* parent);

    std::string Text;
    std::u16string Chars;  // Text as 16-bit character codes
    KivoFontPtr Font;
    bool Smoothing = true;
    uint32_t FontSize = 0;
    double FontScale = 1;
    double MaxWidth = 0;
    double MaxHeight = 0;
    uint32_t Fit = 0;
    uint32_t HAlign = 0;
    uint32_t VAlign = 0;
    double TextWidth = 0;
    double TextHeight = 0;
    std::vector<double> LineLengths;
    double LongestLine = 0;
    uint32_t NumLines = 0;
    double TextScale = 1;
    uint32_t TextColor = 0xFFFFFF;
    double TextColorRed = 1;
    double TextColorGreen = 1;
    double TextColorBlue = 1;
    KivoQuadPtr Background;
    bool NeedsReflow = true;
};

}  // namespace kivo
