/*
 * Appends messages to one text field and keeps a parallel queue of their lengths, so old messages
 * can be cut from the front by character count. addItem adds text under a held layout; flush, run
 * on each ENTER_FRAME or by a caller, releases it and follows the end. Field and bar mirror each
 * other's position, with updating_ stopping one from answering the other. redraw replaces the bar
 * but keeps the field, so the history outlives a resize.
 */
#include "qob/ui/QOBLog.h"

#include <algorithm>
#include <cmath>

#include "runtime/NativeApp.h"

#include "qob/ui/SafeText.h"
#include "qob/ui/StyleValue.h"
#include "qob/ui/UIEvent.h"

namespace qob {

int32_t QOBLog::MaxItems = 250;

namespace {
// Characters (code points) of valid UTF-8, as the text field counts them.
size_t charCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// After the frame's other listeners (the application's frame loop among them).
constexpr int kFlushPriority = -1000000;
}  // namespace

QOBLog::QOBLog(int32_t bWidth, int32_t bHeight, const Value& style) : QOBPanel(bWidth, bHeight, style) {
    // The panel's construction drew the panel only; the log's parts come now.
    redraw();
    frameEnd_ = runtime::makeListener([this](runtime::Event&) { flush(); });
    runtime::NativeApp::get().addEventListener(runtime::NativeApp::ENTER_FRAME, frameEnd_, false, kFlushPriority);
}

// The listener captures this, so it must come off the application before the log is gone.
QOBLog::~QOBLog() { runtime::NativeApp::get().removeEventListener(runtime::NativeApp::ENTER_FRAME, frameEnd_); }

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
    // Moving the text can fire its SCROLL event; updating_ keeps updateScroll from writing back to
    // the bar meanwhile. A fractional bar position is cut to a whole line, 3.7 to 3.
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
    if (!added_) Text->holdLayout();  // released by flush, at the end of the frame
    added_ = true;
    run_.resize(1);
    run_[0].utf8 = SafeText::make(text) + "\n";
    run_[0].format = runtime::TextFormat();
    // Tested before masking, since NO_COLOR masked to 24 bits would be plain white.
    if (color != NO_COLOR) run_[0].format.color = color & 0xFFFFFF;
    Text->appendRuns(run_);
    itemLengths_.push_back(static_cast<int>(charCount(run_[0].utf8)));
    // With 250 the bound is 275, so the 276th message drops 26 at once instead of cutting the text
    // on every message. A limit of 0 or less keeps everything.
    const size_t bound = static_cast<size_t>(MaxItems) + static_cast<size_t>(MaxItems) / 10;
    if (MaxItems > 0 && itemLengths_.size() > bound) dropOldest(itemLengths_.size() - static_cast<size_t>(MaxItems));
}

void QOBLog::flush() {
    if (!added_) return;
    added_ = false;
    // Released before maxScrollV is read, so the end includes the new lines.
    Text->releaseLayout();
    if (!Pinned) Text->setScrollV(Text->maxScrollV());
}

void QOBLog::dropOldest(size_t count) {
    if (count == 0) return;
    int chars = 0;
    for (size_t i = 0; i < count && !itemLengths_.empty(); ++i) {
        chars += itemLengths_.front();
        itemLengths_.pop_front();
    }
    // One cut covers all dropped messages: lengths 6 and 4 remove characters 0 to 10.
    Text->replaceText(0, chars, "");
}

void QOBLog::clear() {
    Text->setText("");
    // Emptied with the text, or a later dropOldest would cut into newer messages.
    itemLengths_.clear();
    Text->setScrollV(1);
    updateScroll();
}

void QOBLog::resize(int32_t bWidth, int32_t bHeight) {
    QOBPanel::resize(bWidth, bHeight);
    redraw();
}

}  // namespace qob
