#pragma once
// Pointer events of the mouse. The window sends them with window-pixel
// positions in stageX/stageY; display-list nodes add their local position.

#include "runtime/Event.h"

namespace runtime {

class MouseEvent : public Event {
public:
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OVER = "mouseOver";  // the pointer entered
    static constexpr const char* MOUSE_OUT = "mouseOut";    // the pointer left
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";
    static constexpr const char* CLICK = "click";
    static constexpr const char* DOUBLE_CLICK = "doubleClick";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";

    explicit MouseEvent(std::string type, bool bubbles = true, double stageX = 0, double stageY = 0)
        : Event(std::move(type), bubbles), stageX(stageX), stageY(stageY) {}

    double stageX = 0;
    double stageY = 0;
    double localX = 0;
    double localY = 0;
    bool buttonDown = false;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
    int delta = 0;  // wheel steps
    // The system's pointer copy of a finger on a touch screen; whoever
    // follows the touches themselves leaves these alone.
    bool fromTouch = false;

    std::unique_ptr<Event> clone() const override { return std::make_unique<MouseEvent>(*this); }
    std::string toString() const override { return formatToString("MouseEvent"); }
};

}  // namespace runtime
