#pragma once
// A panel showing a growing, coloured, word-wrapped text with a vertical
// scroll bar. New lines scroll the view to the end unless the user holds
// the bar's thumb (Pinned). Each message is made safe to show first
// (SafeText), and the view keeps only the newest MaxItems messages.
//
// Each line is in the text as soon as it is added. Laying the text out
// again costs time in proportion to the whole text, so the text's layout is
// held from the first line of a frame to the end of that frame, when it is
// laid out once and scrolled to the end (flush() does that at once).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qob/ui/QOBPanel.h"
#include "qob/ui/QOBScrollbar.h"
#include "qob/ui/QOBStaticText.h"

namespace qob {

class QOBLog : public QOBPanel {
public:
    static constexpr uint32_t NO_COLOR = 4294967295u;
    // The newest messages kept: once the history passes 1.1 x MaxItems, the
    // oldest are dropped down to MaxItems, so it holds MaxItems to
    // 1.1 x MaxItems (250 to 275) once it has filled.
    static int32_t MaxItems;  // 250

    QOBLog(int32_t bWidth, int32_t bHeight, const Value& style = Value("log"));
    ~QOBLog() override;

    bool Pinned = false;
    std::shared_ptr<QOBStaticText> Text;
    std::shared_ptr<QOBScrollbar> VScrollBar;

    void addItem(const std::string& text, uint32_t color = NO_COLOR);
    // Lays out the lines added since the last flush and scrolls to them now.
    void flush();
    void clear();
    void resize(int32_t bWidth, int32_t bHeight);
    void redraw() override;
    // Messages in the history.
    size_t itemCount() const { return itemLengths_.size(); }

private:
    void updateScroll();
    void dropOldest(size_t count);

    int32_t VisibleWidth = 0;
    std::deque<int> itemLengths_;  // characters of each message, newline included
    std::vector<runtime::TextField::Run> run_;
    bool added_ = false;  // lines added since the last flush
    runtime::EventListenerPtr frameEnd_;
    bool updating_ = false;
    runtime::EventListenerPtr textScrolled_, barScrolled_, barScrolling_, barDone_;
};

}  // namespace qob
