// Scroll bar positions, arrow steps, paging toward the pointer and thumb
// dragging, vertical and horizontal.

#include "tests/qob/ui/UiFixture.h"

#include "qob/ui/QOBScrollbar.h"
#include "qob/ui/UIEvent.h"

using namespace qob;

namespace {

// A vertical bar of 148 pixels: arrows 0..16 and 132..148, a 100-pixel
// track for the 16-pixel thumb in between; range 0..99.
class QOBScrollbarTest : public uitest::UiFixture {
protected:
    std::shared_ptr<QOBScrollbar> bar;
    std::vector<std::string> events;
    std::vector<runtime::EventListenerPtr> keep;

    void make(int type = QOBScrollbar::VERTICAL) {
        bar = std::make_shared<QOBScrollbar>(148, type);
        for (const char* t : {UIEvent::SCROLLED, UIEvent::SCROLLING, UIEvent::DONESCROLLING}) {
            auto l = runtime::makeListener([this, t](runtime::Event&) { events.push_back(t); });
            keep.push_back(l);
            bar->addEventListener(t, l);
        }
        stage.addChild(bar);
    }
    double thumbAt() const { return bar->Type == QOBScrollbar::VERTICAL ? bar->thumb()->y() : bar->thumb()->x(); }
    int count(const char* type) const { return static_cast<int>(std::count(events.begin(), events.end(), type)); }
};

}  // namespace

TEST_F(QOBScrollbarTest, RangeAndPositionPlaceTheThumb) {
    make();
    EXPECT_EQ(bar->Width, 16);
    EXPECT_EQ(bar->pixelStart(), 16);
    EXPECT_EQ(bar->pixelMax(), 100);
    EXPECT_DOUBLE_EQ(bar->moreArrow()->y(), 132);

    bar->setPos(33);
    EXPECT_DOUBLE_EQ(thumbAt(), 16 + 33);  // 33.3 truncated
    events.clear();
    bar->setPos(200);
    EXPECT_DOUBLE_EQ(bar->getPos(), 99);
    EXPECT_DOUBLE_EQ(thumbAt(), 16 + 100);
    EXPECT_EQ(events, (std::vector<std::string>{"QOBUIScrolled"}));
    bar->setPos(99);
    EXPECT_EQ(count(UIEvent::SCROLLED), 2);  // sent even without a change

    bar->setRange(5, 2);  // ignored
    EXPECT_DOUBLE_EQ(bar->minRange(), 0);
    EXPECT_DOUBLE_EQ(bar->maxRange(), 99);
    bar->setRange(1, 1);
    EXPECT_DOUBLE_EQ(thumbAt(), 16);      // an empty range puts the thumb at the start
    EXPECT_DOUBLE_EQ(bar->getPos(), 99);  // not clamped by setRange
}

TEST_F(QOBScrollbarTest, ArrowsStepAndRepeatWithinTheRange) {
    make();
    press(8, 140);  // the down arrow
    EXPECT_DOUBLE_EQ(bar->getPos(), 1);
    advance(700);  // repeats at 500, 600, 700
    EXPECT_DOUBLE_EQ(bar->getPos(), 4);
    release(8, 140);
    advance(300);
    EXPECT_DOUBLE_EQ(bar->getPos(), 4);

    bar->setPos(0);
    press(8, 8);  // the up arrow at the start stays there
    release(8, 8);
    EXPECT_DOUBLE_EQ(bar->getPos(), 0);
}

TEST_F(QOBScrollbarTest, PressingTheTrackPagesTowardThePointerAndStopsThere) {
    make();
    press(8, 120);
    EXPECT_DOUBLE_EQ(bar->getPos(), 10);
    advance(2000);
    EXPECT_DOUBLE_EQ(bar->getPos(), 90);  // the thumb (106..122) now lies under the pointer
    release(8, 120);
    press(8, 20);  // above the thumb: back by a page
    release(8, 20);
    EXPECT_DOUBLE_EQ(bar->getPos(), 80);
    advance(1000);
    EXPECT_DOUBLE_EQ(bar->getPos(), 80);  // released: no more paging
}

TEST_F(QOBScrollbarTest, DraggingTheThumbFollowsThePointerAndClampsAtTheEnds) {
    make();
    press(8, 20);  // on the thumb (16..32)
    EXPECT_TRUE(bar->isDragging());
    EXPECT_EQ(events, (std::vector<std::string>{"QOBUIScrolling"}));
    moveTo(8, 70, true);
    EXPECT_DOUBLE_EQ(bar->getPos(), 49.5);  // 50 pixels of a 100-pixel track over 99 units
    moveTo(8, 500, true);
    EXPECT_DOUBLE_EQ(bar->getPos(), 99);
    moveTo(8, -300, true);
    EXPECT_DOUBLE_EQ(bar->getPos(), 0);

    // Far beside the bar the position snaps back to where the drag began, without an event.
    moveTo(8, 70, true);
    events.clear();
    moveTo(8 + 100, 70, true);
    EXPECT_DOUBLE_EQ(bar->getPos(), 0);
    EXPECT_TRUE(events.empty());
    moveTo(8 + 60, 70, true);  // back within 80 pixels: the drag goes on
    EXPECT_DOUBLE_EQ(bar->getPos(), 49.5);

    release(300, 300);  // anywhere
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(events.back(), "QOBUIDoneScrolling");
    moveTo(8, 20, false);
    EXPECT_DOUBLE_EQ(bar->getPos(), 49.5);
}

TEST_F(QOBScrollbarTest, DragEndsWhenTheButtonIsNoLongerHeldOrTheBarLeavesTheStage) {
    make();
    press(8, 20);
    moveTo(8, 40, false);  // the release was missed: treated as one
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(count(UIEvent::DONESCROLLING), 1);

    press(8, 20);
    ASSERT_TRUE(bar->isDragging());
    stage.removeChild(*bar);
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(count(UIEvent::DONESCROLLING), 2);
}

TEST_F(QOBScrollbarTest, HorizontalBarWorksAlongX) {
    make(QOBScrollbar::HORIZONTAL);
    EXPECT_DOUBLE_EQ(bar->moreArrow()->x(), 132);
    bar->setPos(33);
    EXPECT_DOUBLE_EQ(thumbAt(), 49);
    EXPECT_DOUBLE_EQ(bar->thumb()->y(), 0);
    press(120, 8);  // the track past the thumb
    release(120, 8);
    EXPECT_DOUBLE_EQ(bar->getPos(), 43);
    press(60, 8);  // the thumb (59..75)
    moveTo(70, 8, true);
    release(70, 8);
    EXPECT_NEAR(bar->getPos(), 43 + 10 * 0.99, 1e-9);
}
