#pragma once
// The notification a GPU layer sends when it cannot make a context.

#include "runtime/Event.h"

namespace runtime {

class GpuErrorEvent : public Event {
public:
    static constexpr const char* ERROR = "error";

    explicit GpuErrorEvent(std::string text, int errorID = 0) : Event(ERROR), text(std::move(text)), errorID(errorID) {}

    std::string text;
    int errorID = 0;

    std::unique_ptr<Event> clone() const override { return std::make_unique<GpuErrorEvent>(*this); }
    std::string toString() const override {
        return "[ErrorEvent type=\"error\" text=\"" + text + "\" errorID=" + std::to_string(errorID) + "]";
    }
};

}  // namespace runtime
