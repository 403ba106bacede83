#pragma once
// A load failed: the file could not be found, read or decoded, or the load
// could not even start. `text` says which file and why.

#include <string>

#include "runtime/Event.h"

namespace runtime {

class IOErrorEvent : public Event {
public:
    static constexpr const char* IO_ERROR = "ioError";

    explicit IOErrorEvent(std::string text) : Event(IO_ERROR), text(std::move(text)) {}

    std::string text;

    std::unique_ptr<Event> clone() const override { return std::make_unique<IOErrorEvent>(*this); }
    // [IOErrorEvent type="ioError" bubbles=false cancelable=false eventPhase=2 text="..."]
    std::string toString() const override {
        std::string s = formatToString("IOErrorEvent");
        s.insert(s.size() - 1, " text=\"" + text + "\"");
        return s;
    }
};

}  // namespace runtime
