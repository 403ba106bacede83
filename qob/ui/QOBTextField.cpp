/*
 * Wraps an inner input field in a drawn background and border, and filters the key presses that
 * reach the widget. Focus events set HasFocus, which together with Active decides whether onKey
 * handles a key or lets it travel on. The input methods work directly on the inner field, so it
 * holds the only copy of the text. redraw lays out the parts and rebuilds CurrentFormat from the
 * style sheet.
 */
#include "qob/ui/QOBTextField.h"

#include <algorithm>
#include <cmath>

#include "qob/ui/StyleManager.h"
#include "qob/ui/StyleValue.h"
#include "qob/ui/UIEvent.h"
#include "runtime/display/FocusEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/input/KeyboardEvent.h"

namespace qob {

namespace {
constexpr uint32_t kEnter = 13, kTab = 9, kUp = 38, kDown = 40;

// A single-line field would show a line break as a glyph of its own, so
// each break ("\r\n", "\r" or "\n") becomes one space instead.
std::string spacesForBreaks(const std::string& text) {
    // Works byte by byte, which is sound because no byte of a multi-byte UTF-8 character equals a
    // line break. Two separate breaks give two spaces: "a\n\nb" becomes "a  b".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the '\n' gives the space
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out;
}
}  // namespace

QOBTextField::QOBTextField(int32_t bWidth, int32_t bHeight, const Value& style) : Width(bWidth), Height(bHeight) {
    // A selector that names no sheet leaves Style null, and the redraw at the end of construction
    // then raises an error.
    Style = StyleManager::getStylesheet(style);
    keyListener_ = runtime::makeListenerFor<runtime::KeyboardEvent>([this](runtime::KeyboardEvent& e) { onKey(e); });
    focusIn_ = runtime::makeListener([this](runtime::Event&) { HasFocus = true; });
    focusOut_ = runtime::makeListener([this](runtime::Event&) { HasFocus = false; });
    addEventListener(runtime::KeyboardEvent::KEY_DOWN, keyListener_, false, 0, true);
    addEventListener(runtime::FocusEvent::FOCUS_IN, focusIn_, false, 0, true);
    addEventListener(runtime::FocusEvent::FOCUS_OUT, focusOut_, false, 0, true);

    Text = std::make_shared<runtime::TextField>();
    Text->setType(runtime::TextFieldType::INPUT);
    Text->setMultiline(false);
    Text->setWordWrap(false);
    Text->setSelectable(true);
    Text->setTabEnabled(false);
    Text->setBoxWidth(bWidth);
    Text->setBoxHeight(bHeight);
    addChild(Text);
    // Added after Text so the border is drawn above it; the background goes on the widget's own
    // graphics, beneath both children.
    Border = std::make_shared<runtime::Shape>();
    addChild(Border);
    redraw();
}

void QOBTextField::resize(int32_t bWidth, int32_t bHeight) {
    Width = bWidth;
    Height = bHeight;
    redraw();
}

void QOBTextField::setFocus() {
    // Does nothing while the widget is off the stage. The inner field takes the focus, as it is
    // the one that accepts typing.
    if (runtime::Stage* s = stage()) s->setFocus(Text.get());
}

void QOBTextField::clear() { Text->setText(""); }
std::string QOBTextField::getInput() const { return Text->text(); }
int QOBTextField::getInputLength() const {
    // UTF-16 units: a character beyond U+FFFF (a four-byte UTF-8 sequence) counts twice.
    int units = 0;
    // Continuation bytes add 0: a one-byte, a two-byte and a four-byte character together give 1 +
    // 1 + 2 = 4.
    for (const unsigned char c : Text->text()) units += (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
    return units;
}
void QOBTextField::setInput(const std::string& input) {
    Text->setText(Text->multiline() ? input : spacesForBreaks(input));
}
void QOBTextField::setCaretIndex(int pos) {
    // With a length of 5, -3 becomes 0 and 9 becomes 5; equal selection ends then place a caret
    // without selecting text.
    pos = std::clamp(pos, 0, Text->length());
    Text->setSelection(pos, pos);
}

void QOBTextField::setTextColor(uint32_t color) {
    CurrentFormat.color = color & 0xFFFFFF;
    // The default format serves text entered later, and setTextFormat recolours what is already
    // there.
    Text->setDefaultTextFormat(CurrentFormat);
    Text->setTextFormat(CurrentFormat);
}

void QOBTextField::onKey(runtime::KeyboardEvent& e) {
    if (!Active || !HasFocus) return;
    // Matched by charCode, while the switch below uses keyCode. A listed key returns before both
    // steps that follow, so a listed 13 sends no ENTER event for the Enter key.
    if (EventPassthroughCodes && std::find(EventPassthroughCodes->begin(), EventPassthroughCodes->end(), e.charCode) !=
                                     EventPassthroughCodes->end())
        return;
    const char* kind = nullptr;
    switch (e.keyCode) {
        case kEnter: kind = UIEvent::ENTER; break;
        case kTab: kind = UIEvent::TAB; break;
        case kUp: kind = UIEvent::UP; break;
        case kDown: kind = UIEvent::DOWN; break;
        default: break;
    }
    if (kind) {
        UIEvent ui(kind, this, &e);
        dispatchEvent(ui);
    }
    // Reached for keys without a widget event too, so ordinary typing does not trigger key
    // listeners further up the display list.
    e.stopImmediatePropagation();
}

void QOBTextField::redraw() {
    graphics().clear();
    Border->graphics().clear();
    const int32_t margin = StyleValue::pixels(Style, "margin", 4);
    Text->setX(margin);
    Text->setY(margin);
    // A width of 100 with margin 4 leaves 92; a box narrower than both margins gets 0, not a
    // negative size.
    Text->setBoxWidth(std::max(0, Width - 2 * margin));
    Text->setBoxHeight(std::max(0, Height - 2 * margin));

    graphics().beginFill(StyleValue::color(Style, "bgcolor", 0xA0A0FF) & 0xFFFFFF,
                         StyleValue::number(Style, "bgalpha", 1));
    graphics().drawRect(0, 0, Width, Height);
    graphics().endFill();

    // A stroke is centred on its path, so insetting by half its width keeps it inside the box. For
    // width 2 in a 100 x 20 box, h is 1 and the path is 98 x 18 starting at (1, 1).
    const double h = StyleValue::number(Style, "borderwidth", 2) / 2;
    Border->graphics().lineStyle(2 * h, StyleValue::color(Style, "bordercolor", 0xFFFFFF) & 0xFFFFFF,
                                 StyleValue::number(Style, "borderalpha", 1), false, runtime::LineScaleMode::NORMAL,
                                 runtime::CapsStyle::SQUARE, runtime::JointStyle::MITER);
    Border->graphics().drawRect(h, h, Width - 2 * h, Height - 2 * h);

    DictPtr textStyle = StyleManager::getStylesheet(StyleValue::get(Style, "textstyle", Value("text")));
    // Built anew from the sheet, so a colour given to setTextColor lasts only until the next
    // redraw or resize.
    CurrentFormat =
        runtime::TextFormat(StyleValue::text(textStyle, "font", "Arial"), StyleValue::pixels(textStyle, "size", 12),
                            StyleValue::color(textStyle, "color", 0xFFFFFF) & 0xFFFFFF);
    const std::string align = StyleValue::text(textStyle, "align", "left");
    // Any value other than "right" or "center" falls back to left.
    CurrentFormat.align = align == "right"    ? runtime::TextFormatAlign::RIGHT
                          : align == "center" ? runtime::TextFormatAlign::CENTER
                                              : runtime::TextFormatAlign::LEFT;
    Text->setDefaultTextFormat(CurrentFormat);
    Text->setAlpha(StyleValue::number(textStyle, "alpha", 1));
    Text->setTextFormat(CurrentFormat);
}

}  // namespace qob
