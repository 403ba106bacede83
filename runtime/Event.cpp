/*
 * Builds, copies and prints events, and clears what an earlier dispatch left behind so that one
 * object can be sent again.
 */
#include "runtime/Event.h"

namespace runtime {

Event::Event(std::string type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

// Built from the three constructor arguments; the copy constructor would carry target, phase and
// stop flags along.
std::unique_ptr<Event> Event::clone() const {
    auto copy = std::make_unique<Event>(type_, bubbles_, cancelable_);
    return copy;
}

std::string Event::toString() const { return formatToString("Event"); }

std::string Event::formatToString(const std::string& className) const {
    return "[" + className + " type=\"" + type_ + "\" bubbles=" + (bubbles_ ? "true" : "false") +
           " cancelable=" + (cancelable_ ? "true" : "false") +
           " eventPhase=" + std::to_string(static_cast<int>(phase_)) + "]";
}

void Event::resetDispatchState() {
    target_ = currentTarget_ = nullptr;
    phase_ = EventPhase::NONE;
    stopped_ = stoppedImmediately_ = defaultPrevented_ = false;
}

}  // namespace runtime
