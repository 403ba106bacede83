// The log view: following the newest line, holding still while the thumb is
// held, colours, the bounded history, and text made safe to show.

#include "tests/qob/ui/UiFixture.h"

#include <algorithm>

#include "qob/ui/QOBLog.h"
#include "qob/ui/SafeText.h"

using namespace qob;

namespace {

class QOBLogTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        log = std::make_shared<QOBLog>(300, 100);
        stage.addChild(log);
    }
    void addLines(int n, const std::string& prefix = "line ") {
        for (int i = 0; i < n; ++i) log->addItem(prefix + std::to_string(i));
        log->flush();
    }
    // The field keeps line breaks as "\r"; read them as "\n".
    std::string shown() const {
        log->flush();
        std::string t = log->Text->text();
        std::replace(t.begin(), t.end(), '\r', '\n');
        return t;
    }
    std::shared_ptr<QOBLog> log;
};

}  // namespace

TEST_F(QOBLogTest, FollowsTheNewestLineUnlessTheThumbIsHeld) {
    addLines(40);
    const auto& text = *log->Text;
    EXPECT_GT(text.maxScrollV(), 1);
    EXPECT_EQ(text.scrollV(), text.maxScrollV());
    EXPECT_DOUBLE_EQ(log->VScrollBar->getPos(), text.scrollV());
    EXPECT_DOUBLE_EQ(log->VScrollBar->maxRange(), text.maxScrollV());

    // Hold the thumb (now at the bottom of its track) and add more.
    auto* thumb = log->VScrollBar->thumb();
    const runtime::Point onThumb = thumb->localToGlobal({8, 8});
    press(onThumb.x, onThumb.y);
    ASSERT_TRUE(log->Pinned);
    const int held = text.scrollV();
    addLines(10, "more ");
    EXPECT_EQ(text.scrollV(), held);
    release(onThumb.x, onThumb.y);
    EXPECT_FALSE(log->Pinned);
    log->addItem("after");
    frame();  // lines reach the text at the end of the frame
    EXPECT_EQ(text.scrollV(), text.maxScrollV());

    // Scrolling the bar scrolls the text.
    log->VScrollBar->setPos(3);
    EXPECT_EQ(text.scrollV(), 3);

    log->clear();
    EXPECT_EQ(text.text(), "");
    EXPECT_EQ(text.scrollV(), 1);
    EXPECT_EQ(log->itemCount(), 0u);
}

TEST_F(QOBLogTest, ColoursLinesAndKeepsTextAcrossResizes) {
    log->addItem("plain");
    log->addItem("red", 0xFF0000);
    log->addItem("plain again");
    log->flush();
    const auto& text = *log->Text;
    EXPECT_EQ(text.getTextFormat(0, 5).color, 0xFFFFFFu);  // the body text colour
    EXPECT_EQ(text.getTextFormat(6, 9).color, 0xFF0000u);
    EXPECT_EQ(text.getTextFormat(10, 21).color, 0xFFFFFFu);

    log->resize(500, 200);
    EXPECT_EQ(shown(), "plain\nred\nplain again\n");
    EXPECT_DOUBLE_EQ(log->Text->boxWidth(), 500 - 16);
    EXPECT_DOUBLE_EQ(log->VScrollBar->x(), 500 - 16);
    EXPECT_EQ(log->VScrollBar->Length, 200);
}

TEST_F(QOBLogTest, KeepsABoundedHistory) {
    // Past 1.1 x MaxItems the oldest go, down to MaxItems: lines added and
    // the messages then held, the default bound of 250 included.
    struct Case {
        int32_t maxItems;
        int lines;
        size_t held;
    };
    const Case cases[] = {{20, 22, 22}, {20, 23, 20},    {20, 25, 22},   {20, 26, 20},
                          {20, 66, 21}, {250, 275, 275}, {250, 276, 250}};
    const int32_t saved = QOBLog::MaxItems;
    ASSERT_EQ(saved, 250);
    for (const Case& c : cases) {
        for (bool oneFrame : {true, false}) {
            log->clear();
            QOBLog::MaxItems = c.maxItems;
            for (int i = 0; i < c.lines; ++i) {
                log->addItem("line " + std::to_string(i));
                if (!oneFrame) log->flush();
            }
            EXPECT_EQ(log->itemCount(), c.held) << c.maxItems << " " << c.lines << (oneFrame ? " in one frame" : "");
            const std::string text = shown();
            const std::string last = "line " + std::to_string(c.lines - 1) + "\n";
            EXPECT_EQ(text.rfind(last), text.size() - last.size());
            const std::string first = "line " + std::to_string(c.lines - int(c.held)) + "\n";
            EXPECT_EQ(text.find(first), 0u) << c.lines;
        }
    }
    QOBLog::MaxItems = saved;
}

TEST_F(QOBLogTest, ALineIsInTheTextAtOnceAndLaidOutOncePerFrame) {
    addLines(40);
    const int bottom = log->Text->maxScrollV();
    log->addItem("now");
    std::string text = log->Text->text();
    EXPECT_EQ(text.substr(text.size() - 4), "now\r");
    EXPECT_EQ(log->Text->scrollV(), bottom);  // scrolled at the frame's end
    frame();
    EXPECT_EQ(log->Text->maxScrollV(), bottom + 1);
    EXPECT_EQ(log->Text->scrollV(), bottom + 1);
}

TEST_F(QOBLogTest, ShowsBadTextSafely) {
    std::string nasty = "ctl\x01\x07\x1b[0m tab\tcr\rdel\x7f bad\xff\xc3(\xed\xa0\x80 ok\xc3\xa9";
    log->addItem(nasty);
    log->addItem(std::string(100000, 'x'));
    log->addItem(std::string("nul\0in", 6));
    const std::string text = shown();
    EXPECT_NE(text.find("ctl\xE2\x90\x81\xE2\x90\x87\xE2\x90\x9B[0m tab\tcr\ndel\xE2\x90\xA1 bad\xEF\xBF\xBD"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ok\xc3\xa9\n"), std::string::npos);
    EXPECT_NE(text.find("(96000 more characters)"), std::string::npos);
    EXPECT_NE(text.find("nul\xE2\x90\x80in"), std::string::npos);
    EXPECT_LT(log->Text->length(), 4200 + 200);
    stage.renderIfDirty();  // lays out and draws without trouble
}

TEST(SafeText, ReplacesWhatCannotBeShown) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\r\nb\rc", "a\nb\nc"},
        {"\xff", "\xEF\xBF\xBD"},
        {"\xe2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut short
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // over-long
        {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"\xc2\x85", "\xEF\xBF\xBD"},                                              // a C1 control
        {"\xf0\x9f\x90\x9f", "\xf0\x9f\x90\x9f"},                                  // astral stays
    };
    for (const auto& c : cases) EXPECT_EQ(SafeText::make(c.in), c.out) << c.in;
    EXPECT_EQ(SafeText::make("abcdef", 3), "abc\xE2\x80\xA6 (3 more characters)");
}
