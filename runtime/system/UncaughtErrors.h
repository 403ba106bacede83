#pragma once
// Where errors that escape the runtime's own event handlers go. The runtime
// catches them around every dispatch it makes (frame event, queued
// deliveries, sound completions, loader notifications) and reports them here;
// listeners for NativeApp::UNCAUGHT_ERROR on dispatcher() hear of them. With
// no listener the report goes to the debug output, so nothing passes silently.

#include <exception>

#include "runtime/EventDispatcher.h"

namespace runtime {

class UncaughtErrors {
public:
    static EventDispatcher& dispatcher();
    // Call from inside a catch block, or with a stored exception.
    static void report(std::exception_ptr thrown);
    // An error notification that had no listener of its own.
    static void reportEvent(const Event& errorEvent);
    // Runs `fn`, reporting anything it throws instead of letting it escape.
    template <class F>
    static void guard(F&& fn) {
        try {
            fn();
        } catch (...) {
            report(std::current_exception());
        }
    }
};

}  // namespace runtime
