#pragma once
// A push button with four state displays: up, over (pointer above), down
// (pressed) and the hit area that decides where the pointer counts. It
// switches states itself as the stage routes the pointer to it.

#include "runtime/display/DisplayObject.h"

namespace runtime {

class SimpleButton : public DisplayObject {
public:
    SimpleButton(DisplayObjectPtr upState = nullptr, DisplayObjectPtr overState = nullptr,
                 DisplayObjectPtr downState = nullptr, DisplayObjectPtr hitTestState = nullptr);

    enum class State { UP, OVER, DOWN };
    const DisplayObjectPtr& upState() const { return up_; }
    const DisplayObjectPtr& overState() const { return over_; }
    const DisplayObjectPtr& downState() const { return down_; }
    const DisplayObjectPtr& hitTestState() const { return hit_; }
    void setUpState(DisplayObjectPtr d);
    void setOverState(DisplayObjectPtr d);
    void setDownState(DisplayObjectPtr d);
    void setHitTestState(DisplayObjectPtr d);
    State state() const { return state_; }
    bool enabled = true;
    bool useHandCursor = true;

    void renderContent(DrawContext& context, const RenderOptions& options) override;
    Rectangle localBounds(bool withStrokes) const override;
    bool hitTestLocal(double x, double y) const override;
    void setStageInternal(Stage* stage) override;

private:
    const DisplayObjectPtr& shown() const;
    void setState(State s);

    DisplayObjectPtr up_, over_, down_, hit_;
    State state_ = State::UP;
    bool pointerOver_ = false;
    bool pressed_ = false;
    EventListenerPtr onPointer_;
};

}  // namespace runtime
