/*
 * Applies a style sheet's font, colour, alignment and wrapping to a text field, with the sizing
 * mode chosen from which of Width and Height are zero.
 */
#include "qob/ui/QOBStaticText.h"

#include "qob/ui/StyleManager.h"
#include "qob/ui/StyleValue.h"

namespace qob {

QOBStaticText::QOBStaticText(const std::optional<std::string>& staticText, int32_t bWidth, int32_t bHeight,
                             const Value& style)
    : Width(bWidth), Height(bHeight) {
    // The text is set before redraw() so that the format applied there covers it.
    if (staticText) runtime::TextField::setText(*staticText);
    Style = StyleManager::getStylesheet(style);
    redraw();
}

void QOBStaticText::setText(const std::string& label) { runtime::TextField::setText(label); }

void QOBStaticText::redraw() {
    const std::string font = StyleValue::text(Style, "font", "Arial");
    const int32_t size = StyleValue::pixels(Style, "size", 12);
    const uint32_t color = StyleValue::color(Style, "color", 0xFFFFFF) & 0xFFFFFF;
    const double alpha = StyleValue::number(Style, "alpha", 1);
    const std::string align = StyleValue::text(Style, "align", "left");
    const bool multi = StyleValue::flag(Style, "multiline", false);
    setEmbedFonts(StyleValue::flag(Style, "embed", false));

    runtime::TextFormat format(font, size, color);
    setMultiline(multi);
    setWordWrap(multi);
    // A width without a height lets multiline text wrap at that width and grow downwards.
    if (Width != 0) {
        setBoxWidth(Width);
        if (Height != 0) {
            setBoxHeight(Height);
            setAutoSize(runtime::TextFieldAutoSize::NONE);
        } else if (multi) {
            setAutoSize(runtime::TextFieldAutoSize::LEFT);
        }
        // An unknown alignment word leaves the format's own default.
        if (align == "left") format.align = runtime::TextFormatAlign::LEFT;
        else if (align == "right") format.align = runtime::TextFormatAlign::RIGHT;
        else if (align == "center") format.align = runtime::TextFormatAlign::CENTER;
    } else {
        format.align = runtime::TextFormatAlign::LEFT;
        setAutoSize(runtime::TextFieldAutoSize::LEFT);
    }
    // The default format serves text set later; setTextFormat at the end restyles the text already
    // there. Both are needed for a redraw to change a label in use.
    setDefaultTextFormat(format);
    setSelectable(false);
    setTextColor(color);
    setAlpha(alpha);
    setTextFormat(format);
}

}  // namespace qob
