#pragma once
// Key events. keyCode follows the common web/desktop key numbering
// (Enter 13, Tab 9, up 38, down 40, backtick 192); charCode is the
// character typed (0 when the key types none).

#include <cstdint>

#include "runtime/Event.h"

namespace runtime {

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    explicit KeyboardEvent(std::string type, uint32_t charCode = 0, uint32_t keyCode = 0)
        : Event(std::move(type), true), charCode(charCode), keyCode(keyCode) {}

    uint32_t charCode = 0;
    uint32_t keyCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;

    std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }
    std::string toString() const override { return formatToString("KeyboardEvent"); }
};

}  // namespace runtime
