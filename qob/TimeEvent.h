#pragma once
// The clock's per-frame event. One object per clock, reused every update.

#include <memory>
#include <string>

#include "runtime/Event.h"

namespace qob {

class TimeEvent : public runtime::Event {
public:
    static constexpr const char* UPDATE = "TimeQOBEvent";

    explicit TimeEvent(std::string type = UPDATE, double updateDelta = 0, double updateRealDelta = 0)
        : Event(std::move(type)), UpdateDelta(updateDelta), UpdateRealDelta(updateRealDelta) {}

    double UpdateDelta;      // the fixed step of this update, seconds
    double UpdateRealDelta;  // real seconds since the clock's previous update

    std::unique_ptr<Event> clone() const override {
        return std::make_unique<TimeEvent>(type(), UpdateDelta, UpdateRealDelta);
    }
    std::string toString() const override { return "TimeEvent " + type(); }
};

}  // namespace qob
