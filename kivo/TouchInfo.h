#pragma once
// One tracked pointer: its viewport position, the events waiting for the
// next frame, and the press that a release may turn into a click.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kivo/events/TouchEvent.h"

namespace kivo {

class TouchInfo {
public:
    // An event recorded since the last frame, with the place it happened.
    struct Pending {
        TouchEvent* Event = nullptr;  // the stage's shared DOWN, UP, MOVE or DRAG
        bool Click = false;           // a CLICK follows this UP
        double ViewX = 0, ViewY = 0;  // relative to the viewport (where it is hit-tested)
        double X = 0, Y = 0;          // in the stage's own space (the event's stageX, stageY)
    };
    // A frame holds a press and a release and then some; more than this in
    // one frame keeps the newest ones.
    static constexpr size_t MaxPending = 8;

    double StageX = 0;  // relative to the viewport's top-left corner
    double StageY = 0;
    bool Active = false;
    bool Deactivate = false;
    bool Stopped = false;
    uint32_t DownTime = 0;  // 0: no click can complete
    double DownX = 0;       // stage-space position of the last press
    double DownY = 0;
    // The event being delivered now, and its CLICK (routing sets them from the queue).
    TouchEvent* CurrEvent = nullptr;
    TouchEvent* ClickEvent = nullptr;
    // Pressed: a press was recorded and its release not yet. Finger: the
    // touch point the record follows while Pressed by a touch.
    bool Pressed = false;
    bool FollowsFinger = false;
    int Finger = 0;

    void setEvent(TouchEvent* event, double x, double y) {
        CurrEvent = event;
        if (event) {
            event->stageX = x;
            event->stageY = y;
        }
    }

    // Appends an event to this frame's queue; allocates nothing.
    void queue(const Pending& event) {
        if (PendingCount == MaxPending) {
            for (size_t i = 1; i < MaxPending; ++i) Queue[i - 1] = Queue[i];
            --PendingCount;
        }
        Queue[PendingCount++] = event;
    }
    // The newest pending event, or none.
    Pending* lastPending() { return PendingCount ? &Queue[PendingCount - 1] : nullptr; }
    size_t pendingCount() const { return PendingCount; }
    const Pending& pending(size_t i) const { return Queue[i]; }
    void clearPending() { PendingCount = 0; }

private:
    std::array<Pending, MaxPending> Queue{};
    size_t PendingCount = 0;
};

}  // namespace kivo
