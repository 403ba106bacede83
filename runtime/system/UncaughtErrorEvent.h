#pragma once
// The notification of an error that escaped one of the runtime's event
// handlers (type NativeApp::UNCAUGHT_ERROR). It carries what was thrown: a
// runtime::Error, another exception, or an error event nobody listened to.

#include <exception>
#include <memory>
#include <string>

#include "runtime/Error.h"
#include "runtime/Event.h"

namespace runtime {

class UncaughtErrorEvent : public Event {
public:
    // From an exception caught by the runtime.
    explicit UncaughtErrorEvent(std::exception_ptr thrown);
    // From an error notification (an I/O error event) that had no listener.
    explicit UncaughtErrorEvent(const Event& errorEvent);

    // The error when a runtime::Error was thrown, else none.
    const Error* error() const { return error_.get(); }
    // The error event when one went unheard, else none.
    const Event* errorEvent() const { return errorEvent_.get(); }
    // The text form of what was thrown: an Error's "Name: message", another
    // exception's what(), an event's text form.
    const std::string& text() const { return text_; }

    std::unique_ptr<Event> clone() const override;
    std::string toString() const override;

private:
    std::shared_ptr<const Error> error_;
    std::shared_ptr<const Event> errorEvent_;
    std::string text_;
};

}  // namespace runtime
