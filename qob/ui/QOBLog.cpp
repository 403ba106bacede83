#include "qob/ui/QOBLog.h"

#include <cmath>

#include "qob/ui/SafeText.h"
#include "qob/ui/StyleValue.h"
#include "qob/ui/UIEvent.h"

namespace qob {

int32_t QOBLog::MaxItems = 1000;

QOBLog::QOBLog(int32_t bWidth, int32_t bHeight, const Value& style) : QOBPanel(bWidth, bHeight, style) {
    // The panel's construction drew the panel only; the log's parts come now.
    redraw();
}

void QOBLog::redraw() {
    QOBPanel::redraw();
    removeChildren();
    VScrollBar = std::make_shared<QOBScrollbar>(Height, QOBScrollbar::VERTICAL,
                                                StyleValue::get(Style, "scrollbar", Value("scrollbar")));
    VisibleWidth = Width - VScrollBar->Width;
    if (!Text) {
        Text = std::make_shared<QOBStaticText>("", 0, 0, StyleValue::get(Style, "textstyle", Value("bodytext")));
        Text->setAutoSize(runtime::TextFieldAutoSize::NONE);
        Text->setTabEnabled(false);
        Text->setMultiline(true);
        Text->setSelectable(true);
        Text->setWordWrap(true);
        textScrolled_ = runtime::makeListener([this](runtime::Event&) { updateScroll(); });
        Text->addEventListener(runtime::TextField::SCROLL, textScrolled_, false, 0, true);
    }
    Text->setBoxWidth(std::max(0, VisibleWidth));
    Text->setBoxHeight(std::max(0, Height));
    addChild(Text);
    VScrollBar->setX(VisibleWidth);
    addChild(VScrollBar);
    barScrolled_ = runtime::makeListener([this](runtime::Event&) {
        if (updating_) return;
        updating_ = true;
        Text->setScrollV(static_cast<int>(std::trunc(VScrollBar->getPos())));
        updating_ = false;
    });
    barScrolling_ = runtime::makeListener([this](runtime::Event&) { Pinned = true; });
    barDone_ = runtime::makeListener([this](runtime::Event&) { Pinned = false; });
    VScrollBar->addEventListener(UIEvent::SCROLLED, barScrolled_, false, 0, true);
    VScrollBar->addEventListener(UIEvent::SCROLLING, barScrolling_, false, 0, true);
    VScrollBar->addEventListener(UIEvent::DONESCROLLING, barDone_, false, 0, true);
    updateScroll();
}

void QOBLog::updateScroll() {
    if (updating_ || !VScrollBar) return;
    updating_ = true;
    VScrollBar->setRange(1, Text->maxScrollV());
    VScrollBar->setPos(Text->scrollV());
    updating_ = false;
}

void QOBLog::addItem(const std::string& text, uint32_t color) {
    const int begin = Text->length();
    // New text takes the default format: colour it by giving the default
    // the colour for this one append (one layout instead of two).
    const runtime::TextFormat saved = Text->defaultTextFormat();
    if (color != NO_COLOR) {
        runtime::TextFormat coloured = saved;
        coloured.color = color & 0xFFFFFF;
        Text->setDefaultTextFormat(coloured);
    }
    Text->appendText(SafeText::make(text) + "\n");
    if (color != NO_COLOR) Text->setDefaultTextFormat(saved);
    itemLengths_.push_back(Text->length() - begin);
    if (MaxItems > 0 && itemLengths_.size() > static_cast<size_t>(MaxItems))
        dropOldest(itemLengths_.size() - MaxItems + std::max(1, MaxItems / 10));
    if (!Pinned) Text->setScrollV(Text->maxScrollV());
}

void QOBLog::dropOldest(size_t count) {
    int chars = 0;
    for (size_t i = 0; i < count && !itemLengths_.empty(); ++i) {
        chars += itemLengths_.front();
        itemLengths_.pop_front();
    }
    Text->replaceText(0, chars, "");
}

void QOBLog::clear() {
    Text->setText("");
    itemLengths_.clear();
    Text->setScrollV(1);
    updateScroll();
}

void QOBLog::resize(int32_t bWidth, int32_t bHeight) {
    QOBPanel::resize(bWidth, bHeight);
    redraw();
}

}  // namespace qob
