#pragma once
// A panel showing a growing, coloured, word-wrapped text with a vertical
// scroll bar. New lines scroll the view to the end unless the user holds
// the bar's thumb (Pinned). Each message is made safe to show first
// (SafeText), and the view keeps only the newest MaxItems messages.
//
// Laying the text out again costs time in proportion to the whole text, so
// the lines added during a frame are gathered and reach the text together
// at the end of that frame (flush() brings them in at once).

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
    // The newest messages kept; beyond it the oldest are dropped, a tenth of
    // the bound at a time, so the history holds MaxItems to 1.1 x MaxItems.
    static int32_t MaxItems;  // 250

    QOBLog(int32_t bWidth, int32_t bHeight, const Value& style = Value("log"));
    ~QOBLog() override;

    bool Pinned = false;
    std::shared_ptr<QOBStaticText> Text;
    std::shared_ptr<QOBScrollbar> VScrollBar;

    void addItem(const std::string& text, uint32_t color = NO_COLOR);
    // Puts the lines added since the last flush into the text now.
    void flush();
    void clear();
    void resize(int32_t bWidth, int32_t bHeight);
    void redraw() override;
    // Messages in the history, those waiting for the next flush included.
    size_t itemCount() const { return itemLengths_.size() + pending_.size(); }

private:
    void updateScroll();
    void dropOldest(size_t count);

    int32_t VisibleWidth = 0;
    std::deque<int> itemLengths_;  // characters of each message, newline included
    struct Pending {
        std::string text;
        uint32_t color;
    };
    std::vector<Pending> pending_;
    std::vector<runtime::TextField::Run> runs_;
    std::vector<uint32_t> runColors_;
    runtime::EventListenerPtr frameEnd_;
    bool updating_ = false;
    runtime::EventListenerPtr textScrolled_, barScrolled_, barScrolling_, barDone_;
};

}  // namespace qob
