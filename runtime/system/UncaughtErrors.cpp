/*
 * Wraps each reported error in an event and offers it to the shared dispatcher's listeners; the
 * debug output gets it when there is no listener or when dispatching throws.
 */
#include "runtime/system/UncaughtErrors.h"

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/system/UncaughtErrorEvent.h"

namespace runtime {
namespace {

class Dispatcher : public EventDispatcher {};

void deliver(UncaughtErrorEvent& event) {
    EventDispatcher& d = UncaughtErrors::dispatcher();
    if (d.hasEventListener(NativeApp::UNCAUGHT_ERROR)) {
        try {
            d.dispatchEvent(event);
            return;
        } catch (...) {
            // A failing handler of uncaught errors must not start a loop.
            DebugOutput::write("Error in the uncaught-error handler");
        }
    }
    // Reached after a failed handler too, so the original error is still written, with its stack
    // trace if it is an Error.
    const Error* error = event.error();
    DebugOutput::write("Uncaught error: " + (error ? error->getStackTrace() : event.text()));
}

}  // namespace

EventDispatcher& UncaughtErrors::dispatcher() {
    // Created on first use, so listeners can be added at any time.
    static Dispatcher d;
    return d;
}

void UncaughtErrors::report(std::exception_ptr thrown) {
    UncaughtErrorEvent event(thrown);
    deliver(event);
}

void UncaughtErrors::reportEvent(const Event& errorEvent) {
    UncaughtErrorEvent event(errorEvent);
    deliver(event);
}

}  // namespace runtime
