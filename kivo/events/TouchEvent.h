#pragma once
// The engine's pointer event. The stage keeps one object per type and
// reuses it for every delivery: listeners must not hold on to it.

#include <memory>
#include <string>

#include "runtime/Event.h"

namespace kivo {

class TouchEvent : public runtime::Event {
public:
    static constexpr const char* MOVE = "KTEMove";
    static constexpr const char* DRAG = "KTEDrag";
    static constexpr const char* OVER = "KTEOver";
    static constexpr const char* OUT = "KTEOut";
    static constexpr const char* DOWN = "KTEDown";
    static constexpr const char* UP = "KTEUp";
    static constexpr const char* CLICK = "KTEClick";

    explicit TouchEvent(std::string type, bool down = false) : Event(std::move(type)), down(down) {}

    bool down = false;
    double localX = 0;
    double localY = 0;
    double stageX = 0;
    double stageY = 0;

    // Delivery is one object at a time already; there is nothing to stop.
    void stopPropagation() {}
    std::unique_ptr<runtime::Event> clone() const override { return std::make_unique<TouchEvent>(*this); }
    std::string toString() const override { return formatToString("TouchEvent"); }
};

}  // namespace kivo
