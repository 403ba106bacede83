#pragma once
// Keyboard focus moved: FOCUS_OUT goes to the object losing it, FOCUS_IN to
// the one gaining it; each names the other as relatedObject.

#include "runtime/Event.h"

namespace runtime {

class DisplayObject;

class FocusEvent : public Event {
public:
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";

    explicit FocusEvent(std::string type, DisplayObject* relatedObject = nullptr)
        : Event(std::move(type), true), relatedObject(relatedObject) {}

    DisplayObject* relatedObject = nullptr;

    std::unique_ptr<Event> clone() const override { return std::make_unique<FocusEvent>(*this); }
    std::string toString() const override { return formatToString("FocusEvent"); }
};

}  // namespace runtime
