// KivoBaseText: properties, the line flow, glyph placement shared by the
// bitmap texts, the background quad, and text objects made from style records.
#include "kivo/display/KivoBaseText.h"

#include <algorithm>
#include <cmath>

#include "kivo/data/RenderObjectData.h"
#include "kivo/data/TextStyleData.h"
#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoNativeText.h"
#include "kivo/display/KivoStage.h"
#include "kivo/display/KivoStaticText.h"
#include "qob/L.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"

namespace kivo {

namespace {

// One 16-bit code per character, as the fonts key their glyphs: code points
// above 0xFFFF keep their low 16 bits; a malformed byte becomes U+FFFD.
std::u16string toCharacterCodes(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    for (size_t i = 0; i < n;) {
        const uint8_t b = byte(i);
        // The lead byte gives the sequence length; 0 marks a stray continuation byte or an invalid
        // lead.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
        // Just one byte is skipped, so decoding resumes at the very next one: a cut-off E2 82
        // gives two U+FFFD.
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        uint32_t code = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
        for (size_t k = 1; k < len; ++k) code = code << 6 | (byte(i + k) & 0x3Fu);
        out.push_back(static_cast<char16_t>(code & 0xFFFF));
        i += len;
    }
    return out;
}

// A kerning amount from the previous glyph, truncated toward zero.
double kerningAfter(const KivoFontCharacter* previous, char16_t c) {
    if (!previous || !previous->Kernings) return 0;
    auto it = previous->Kernings->find(c);
    return it == previous->Kernings->end() ? 0 : std::trunc(it->second);
}

std::string number(double v) {
    // Whole numbers without a fraction, others with the shortest exact form.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

KivoBaseText::KivoBaseText(KivoFontPtr font, const std::optional<std::string>& text, bool smoothing, bool needsFont)
    : Font(std::move(font)), Smoothing(smoothing) {
    if (needsFont && !Font) throw runtime::Error("Passed in a null font");
    setText(text);
    if (Font) setFontSize(Font->Size);
    setColor(0xFFFFFF);
}

KivoBaseText::~KivoBaseText() = default;

// ---- properties ---------------------------------------------------------------

void KivoBaseText::setText(const std::optional<std::string>& text) {
    const std::string& value = text ? *text : std::string();
    // Equal text returns before the reflow flag and dispose, so the current layout is kept; absent
    // text counts as empty.
    if (value == Text) return;
    Text = value;
    Chars = toCharacterCodes(Text);
    NeedsReflow = true;
    dispose();
}

void KivoBaseText::setFontSize(uint32_t size) {
    if (size == 0) return;
    FontSize = size;
    // A font of size 32 asked for 24 gives 0.75; advances, kernings and line heights are
    // multiplied by it.
    FontScale = Font && Font->Size > 0 ? double(size) / Font->Size : 1;
    NeedsReflow = true;
    dispose();
}

void KivoBaseText::setMaxWidth(double value) {
    if (value == MaxWidth) return;
    MaxWidth = value;
    TextWidth = value > 0 ? value : LongestLine;
    updateTextScale();
    // Wrapping is the mode that breaks lines by the width; in other modes the line lengths still
    // hold and the new TextScale is enough.
    if (Fit == WRAP) NeedsReflow = true;
    dispose();
}

void KivoBaseText::setMaxHeight(double value) {
    if (value == MaxHeight) return;
    MaxHeight = value;
    TextHeight = value > 0 ? value : NumLines * fontLineHeight() * TextScale * FontScale;
    dispose();
}

double KivoBaseText::getTextWidth() {
    // Setters merely flag stale lines, so the flow has to be brought up to date before the width
    // is read.
    reflowIfNeeded();
    return TextWidth;
}

double KivoBaseText::getTextHeight() {
    reflowIfNeeded();
    return TextHeight;
}

void KivoBaseText::setFit(uint32_t fit) {
    if (fit == Fit) return;
    // Without a width limit the lines stay as they are until the text changes.
    if ((Fit == WRAP || fit == WRAP) && MaxWidth > 0) NeedsReflow = true;
    Fit = fit;
    updateTextScale();
    dispose();
}

void KivoBaseText::setHAlign(uint32_t align) {
    HAlign = align;
    dispose();
}

void KivoBaseText::setVAlign(uint32_t align) {
    VAlign = align;
    dispose();
}

void KivoBaseText::setColor(uint32_t rgb) {
    TextColor = rgb;
    TextColorRed = ((rgb >> 16) & 0xFF) / 255.0;
    TextColorGreen = ((rgb >> 8) & 0xFF) / 255.0;
    TextColorBlue = (rgb & 0xFF) / 255.0;
}

// ---- background -----------------------------------------------------------------

void KivoBaseText::setBackgroundColor(uint32_t rgb) {
    if (Background) {
        Background->setColor(rgb);
        return;
    }
    Background = std::make_shared<KivoQuad>(0, 0, rgb);
    // The size may still be that of an earlier flow; flowText sizes the quad again when it runs.
    Background->setSize(TextWidth, TextHeight);
    if (_stage) attach(*Background, _stage, false);
}

void KivoBaseText::clearBackgroundColor() {
    if (!Background) return;
    attach(*Background, nullptr, false);
    Background.reset();
}

void KivoBaseText::drawBackground(const Affine2D& modelView, double orientation) {
    if (!Background || !Background->VertBuffer) return;
    setColourVectors(*Background, ColorMultVector, ColorAddVector);
    Background->render(Background->getTransform(modelView), orientation);
}

// ---- scene graph ------------------------------------------------------------------

bool KivoBaseText::touchTest(TouchInfo&, double localX, double localY) {
    // Half-open on both axes, so a point exactly at TextWidth or TextHeight misses.
    return localX >= 0 && localX < TextWidth && localY >= 0 && localY < TextHeight;
}

std::optional<Rectangle> KivoBaseText::getLocalBounds() {
    reflowIfNeeded();
    return Rectangle{0, 0, TextWidth, TextHeight};
}

void KivoBaseText::setStage(KivoStage* stage, bool rebind) {
    KivoObject::setStage(stage, rebind);
    if (Background) attach(*Background, stage, rebind);
}

void KivoBaseText::attach(KivoObject& object, KivoStage* stage, bool rebind) { object.setStage(stage, rebind); }

void KivoBaseText::setColourVectors(KivoObject& object, const std::array<double, 4>& mult,
                                    const std::array<double, 4>& add) {
    object.ColorMultVector = mult;
    object.ColorAddVector = add;
}

// Sets the parent link alone: this does not enter the object in the parent's child list.
void KivoBaseText::setCoordinateParent(KivoObject& object, KivoObjectContainer* parent) { object._parent = parent; }

// ---- line flow ----------------------------------------------------------------------

void KivoBaseText::reflowIfNeeded() {
    if (NeedsReflow) flowText();
}

void KivoBaseText::updateTextScale() {
    // Shrinks but does not enlarge: a longest line of 400 in a width of 200 gives 0.5, one of 100
    // gives 1.
    TextScale = Fit == SCALE && MaxWidth > 0 && LongestLine > MaxWidth ? MaxWidth / LongestLine : 1;
}

void KivoBaseText::flowText() {
    if (!Font) return;
    // breakLength is the line's length before its latest run of spaces, and breakIndex the first
    // character with a glyph after that run. A breakLength of 0 means there is no place to break,
    // so a single long word runs past the limit.
    double length = 0, breakLength = 0;
    const KivoFontCharacter* previous = nullptr;
    bool previousSpace = false;
    size_t breakIndex = 0;
    NumLines = 1;
    LongestLine = 0;
    LineLengths.clear();
    const auto endLine = [&](double lineLength) {
        LineLengths.push_back(lineLength);
        LongestLine = std::max(LongestLine, lineLength);
        ++NumLines;
        length = breakLength = 0;
        previous = nullptr;
        previousSpace = false;
        breakIndex = 0;
    };
    for (size_t i = 0; i < Chars.size(); ++i) {
        const char16_t c = Chars[i];
        if (c == u'\n') {
            endLine(length);
            continue;
        }
        const KivoFontCharacterPtr& glyph = Font->getCharacterTexture(c);
        // A character without a glyph takes no room and leaves previous as it is. placeGlyphs
        // skips it the same way, so both walks agree.
        if (!glyph) continue;
        const bool space = c == u' ';
        if (space && !previousSpace) breakLength = length;
        else if (!space && previousSpace) breakIndex = i;
        length += (kerningAfter(previous, c) + glyph->Advance) * FontScale;
        // Trace with MaxWidth 50 and ten units a character: in "aaa bbb" the space sets
        // breakLength to 30, the first b reaches 50 and the line closes at 30. Reading resumes at
        // that b, giving lengths 30 and 30.
        if (Fit == WRAP && !space && length >= MaxWidth && breakLength > 0) {
            // The line ends before its last run of spaces; the next word is read again.
            const size_t restart = breakIndex;
            endLine(breakLength);
            // One less than restart because the loop's ++i follows; restart is above 0 since a
            // glyph came before the spaces. It was copied because endLine zeroes breakIndex.
            i = restart - 1;
            continue;
        }
        previous = glyph.get();
        previousSpace = space;
    }
    // The last line has no newline to close it; empty text gets here with one line of length 0.
    // NumLines started at 1, so it now equals the number of lengths.
    LineLengths.push_back(length);
    LongestLine = std::max(LongestLine, length);
    // TextScale depends on LongestLine and the height below on TextScale, so this order matters.
    updateTextScale();
    if (MaxWidth == 0) TextWidth = LongestLine;
    if (MaxHeight == 0) TextHeight = NumLines * fontLineHeight() * TextScale * FontScale;
    NeedsReflow = false;
    if (Background) Background->setSize(TextWidth, TextHeight);
}

// ---- glyph placement ------------------------------------------------------------------

void KivoBaseText::placeGlyphs(bool reportOverrun) {
    reflowIfNeeded();
    if (!Font || LineLengths.empty()) return;
    const double s = TextScale * FontScale;
    const double lineHeight = Font->LineHeight * FontScale;
    double y = 0;
    if (MaxHeight > 0) {
        // At TextScale 1, two lines of 20 in a MaxHeight of 100 give a block of 40, so y starts at
        // 30 when centred and at 60 for BOTTOM.
        const double block = double(LineLengths.size()) * Font->LineHeight * s;
        if (VAlign == CENTER) y = (MaxHeight - block) * 0.5;
        else if (VAlign == BOTTOM) y = MaxHeight - block;
    }
    const double origin = HAlign == CENTER ? TextWidth * 0.5 : HAlign == RIGHT ? TextWidth - 1 : 0;
    // Line starts are relative to origin: a centred line of 60 in a width of 100 has origin 50 and
    // starts at -30.
    const auto lineStart = [&](double w) { return HAlign == CENTER ? -w * 0.5 : HAlign == RIGHT ? -w : 0.0; };
    size_t line = 0;
    double lineWidth = LineLengths[0];
    double x = lineStart(lineWidth);
    double advance = 0;  // advances walked on this line, without kerning
    const KivoFontCharacter* previous = nullptr;
    for (size_t i = 0; i < Chars.size(); ++i) {
        const char16_t c = Chars[i];
        // Wrapped lines carry no mark in Chars; a line is over once the advances walked exceed its
        // stored length. In "aaa bbb" with lengths 30 and 30 the space raises advance to 40, so
        // the first b opens the next line.
        const bool forced = Fit == WRAP && c != u' ' && advance > lineWidth;
        if (c == u'\n' || forced) {
            if (forced && c != u'\n') --i;  // read again as the first character of the next line
            y += lineHeight;
            previous = nullptr;
            // Running past the stored lengths ends placement; the debug line is written when the
            // caller asked for it.
            if (++line >= LineLengths.size()) {
                if (reportOverrun)
                    runtime::DebugOutput::write("What the heck? incremental: " + number(advance) +
                                                " line: " + number(lineWidth));
                return;
            }
            advance = 0;
            lineWidth = LineLengths[line];
            x = lineStart(lineWidth);
            // Reached from the second line on, so the first line does not meet this test even when
            // it is taller than MaxHeight.
            if (MaxHeight > 0 && (y + lineHeight) * TextScale > MaxHeight) return;
            continue;
        }
        const KivoFontCharacterPtr& glyph = Font->getCharacterTexture(c);
        if (!glyph) continue;
        x += kerningAfter(previous, c) * FontScale;
        advance += glyph->Advance * FontScale;
        const double next = x + glyph->Advance * FontScale;
        previous = glyph.get();
        // Glyphs are left out whole, not cut: left-aligned with MaxWidth 50 and ten units each,
        // the fifth ends at 50 and is dropped. Lines starting above the top are skipped too. x
        // moves on either way, so later glyphs keep their places.
        if (!(y * TextScale < 0) && (MaxWidth == 0 || Fit == SCALE || (origin + next < MaxWidth && origin + x >= 0)))
            placeGlyph(glyph, origin, x, y);
        x = next;
    }
}

// ---- from style records ---------------------------------------------------------------

KivoBaseTextPtr KivoBaseText::fromTextStyle(const TextStyleData& style, uint32_t kind) {
    if (kind != KIND_DYNAMIC && kind != KIND_STATIC && kind != KIND_NATIVE)
        throw runtime::ArgumentError("Not a text object kind: " + std::to_string(kind));
    std::string text;
    if (style.TextID && qob::L::exists()) text = qob::L::get(*style.TextID);

    KivoBaseTextPtr result;
    if (kind != KIND_NATIVE) {
        auto found = KivoFont::Registry.find(style.FontRegistryID);
        if (found != KivoFont::Registry.end() && found->second) {
            if (kind == KIND_DYNAMIC) result = std::make_shared<KivoDynamicText>(found->second, text);
            else result = std::make_shared<KivoStaticText>(found->second, text);
        } else if (!RenderObjectData::NativeFontOverride) {
            std::string message = "Unknown font! " + style.FontRegistryID + "\nValid fonts are:\n";
            for (const std::string& name : KivoFont::getFontList()) message += "    " + name + "\n";
            throw runtime::Error(message);
        } else {
            // result stays empty here, so the native text below takes over, as it does for
            // KIND_NATIVE, which skips the lookup.
            runtime::DebugOutput::write("Couldn't find font " + style.FontRegistryID + ", falling back on native");
        }
    }
    if (!result) {
        const bool bold = style.Style == TextStyleData::BOLD || style.Style == TextStyleData::BOLD_ITALIC;
        const bool italic = style.Style == TextStyleData::ITALIC || style.Style == TextStyleData::BOLD_ITALIC;
        // In this function style.Size goes to the native text alone; a bitmap text is given just
        // its font and string. The cap keeps the signed cast in range: 3000000000 becomes
        // 2147483647.
        result = std::make_shared<KivoNativeText>(
            style.Font, static_cast<int32_t>(std::min<uint32_t>(style.Size, INT32_MAX)), text, true, bold, italic);
    }
    // Shared by bitmap and native texts. Align sets the horizontal alignment; VAlign stays as
    // construction left it.
    result->setMaxWidth(style.Width);
    result->setMaxHeight(style.Height);
    result->setFit(style.Fit);
    result->setHAlign(style.Align);
    result->setColor(style.Color);
    return result;
}

}  // namespace kivo
