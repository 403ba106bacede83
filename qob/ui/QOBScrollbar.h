#pragma once
// A vertical or horizontal scroll bar: two arrow buttons that step (and
// repeat while held), a thumb that can be dragged, and a track that pages
// toward the pointer while pressed. It sends SCROLLED on every position
// change and SCROLLING / DONESCROLLING around a thumb drag.

#include <cstdint>
#include <memory>

#include "qob/Dict.h"
#include "qob/ui/AutoRepeater.h"
#include "qob/ui/QOBButton.h"
#include "qob/ui/QOBWidget.h"
#include "runtime/display/Sprite.h"

namespace runtime {
class MouseEvent;
class Stage;
}  // namespace runtime

namespace qob {

class QOBScrollbar : public runtime::Sprite, public QOBWidget {
public:
    static constexpr int32_t VERTICAL = 0;
    static constexpr int32_t HORIZONTAL = 1;
    static int32_t DragMargin;   // 80 pixels
    static int32_t RepeatDelay;  // 500 ms
    static int32_t RepeatRate;   // 100 ms

    QOBScrollbar(int32_t length, int32_t type, const Value& style = Value("scrollbar"));
    ~QOBScrollbar() override;

    int32_t Type = VERTICAL;
    int32_t Length = 0;
    int32_t Width = 16;
    double ArrowIncrement = 1;
    double PageIncrement = 10;
    double Pos = 0;

    void setRange(double minRange, double maxRange);
    void setPos(double pos);
    double getPos() const { return Pos; }
    void setLength(int32_t length);
    void redraw() override;

    // Read-only views of the layout, for owners and tests.
    double minRange() const { return MinRange; }
    double maxRange() const { return MaxRange; }
    int32_t pixelStart() const { return PixelStart; }
    int32_t pixelMax() const { return PixelMax; }
    int32_t thumbLength() const { return ThumbLength; }
    bool isDragging() const { return IsDragging; }
    QOBButton* lessArrow() const { return LessArrow.get(); }
    QOBButton* moreArrow() const { return MoreArrow.get(); }
    QOBButton* thumb() const { return Thumb.get(); }

protected:
    DictPtr Style;

private:
    bool vertical() const { return Type == VERTICAL; }
    std::shared_ptr<QOBButton> makePart(const char* name, int32_t& along, int32_t& across, int32_t defAcross);
    void placeThumb();
    void sendScrollEvent(const char* type);
    void pageTowards(double localAlong);
    void capture();
    void endCapture();
    void onPress(runtime::MouseEvent& e);
    void onThumbPress(runtime::MouseEvent& e);
    void onMove(runtime::MouseEvent& e);
    void onRelease(runtime::MouseEvent* e);

    double MinRange = 0;
    double MaxRange = 99;
    int32_t ThumbLength = 0;
    int32_t PixelStart = 0;
    int32_t PixelMax = 0;
    int32_t PixelPos = 0;
    std::shared_ptr<QOBButton> LessArrow, MoreArrow, Thumb;
    bool IsDragging = false;
    int32_t DragStartPos = 0;
    int32_t DragStartPixelPos = 0;
    AutoRepeater Repeater;        // pages while the track is held
    double LastPointerAlong = 0;  // the pointer along the bar, in bar coordinates, while paging

    runtime::Stage* captured_ = nullptr;
    runtime::EventListenerPtr press_, move_, release_, leave_, enter_, removed_;
    runtime::EventListenerPtr stageMove_, stageRelease_, stageMoveAtStage_, stageReleaseAtStage_;
    runtime::EventListenerPtr lessStep_, moreStep_, thumbPress_, thumbRelease_;
};

}  // namespace qob
