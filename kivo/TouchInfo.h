#pragma once
// One tracked pointer: its viewport position, the event waiting for the
// next frame, and the press that a release may turn into a click.

#include <cstdint>

#include "kivo/events/TouchEvent.h"

namespace kivo {

class TouchInfo {
public:
    double StageX = 0;  // relative to the viewport's top-left corner
    double StageY = 0;
    bool Active = false;
    bool Deactivate = false;
    bool Stopped = false;
    uint32_t DownTime = 0;  // 0: no click can complete
    double DownX = 0;       // stage-space position of the last press
    double DownY = 0;
    TouchEvent* CurrEvent = nullptr;
    TouchEvent* ClickEvent = nullptr;

    void setEvent(TouchEvent* event, double x, double y) {
        CurrEvent = event;
        if (event) {
            event->stageX = x;
            event->stageY = y;
        }
    }
};

}  // namespace kivo
