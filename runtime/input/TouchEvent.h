/*
 * Carries a touch id and a position through bubbling dispatch; clone() copies the whole object, so
 * fields set after construction go with the copy.
 */
#pragma once
// Raw multi-touch events from the window, positions in window pixels.

#include "runtime/Event.h"

namespace runtime {

class TouchEvent : public Event {
public:
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";

    explicit TouchEvent(std::string type, int touchPointID = 0, double stageX = 0, double stageY = 0)
        : Event(std::move(type), true), touchPointID(touchPointID), stageX(stageX), stageY(stageY) {}

    int touchPointID = 0;
    // The constructor takes no value for this flag, so it stays false until the sender sets it.
    bool isPrimaryTouchPoint = false;
    double stageX = 0;
    double stageY = 0;
    double localX = 0;
    double localY = 0;

    std::unique_ptr<Event> clone() const override { return std::make_unique<TouchEvent>(*this); }
    std::string toString() const override { return formatToString("TouchEvent"); }
};

}  // namespace runtime
