/*
 * Draws a box from its style sheet and stops presses, clicks and double clicks that reach it,
 * including those bubbling up from its children.
 */
#include "qob/ui/QOBPanel.h"

#include "qob/ui/StyleManager.h"
#include "qob/ui/StyleValue.h"
#include "runtime/input/MouseEvent.h"

namespace qob {

QOBPanel::QOBPanel(int32_t bWidth, int32_t bHeight, const Value& style) : Width(bWidth), Height(bHeight) {
    blocker_ = runtime::makeListener([this](runtime::Event& e) { mouseEventBlocker(e); });
    for (const char* type :
         {runtime::MouseEvent::MOUSE_DOWN, runtime::MouseEvent::CLICK, runtime::MouseEvent::DOUBLE_CLICK})
        addEventListener(type, blocker_, false, 0, true);
    Style = StyleManager::getStylesheet(style);
    // During construction this virtual call runs the panel's own version, so a derived class must
    // draw its parts itself once they exist.
    redraw();
}

void QOBPanel::resize(int32_t bWidth, int32_t bHeight) {
    Width = bWidth;
    Height = bHeight;
    redraw();
}

// Clearing first keeps repeated redraws from piling up; values the sheet lacks fall back to the
// defaults given here.
void QOBPanel::redraw() {
    runtime::Graphics& g = graphics();
    g.clear();
    StyleValue::drawBox(g, Width, Height, StyleValue::bitmap(StyleValue::get(Style, "bgimage", Value())),
                        StyleValue::color(Style, "bgcolor", 0xB0B0B0), StyleValue::number(Style, "bgalpha", 1),
                        StyleValue::number(Style, "borderwidth", 2), StyleValue::color(Style, "bordercolor", 0xFFFFFF),
                        StyleValue::number(Style, "borderalpha", 1));
}

void QOBPanel::mouseEventBlocker(runtime::Event& event) { event.stopPropagation(); }

}  // namespace qob
