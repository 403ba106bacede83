/*
 * Packs an escaped exception or an unheard event into one event that owns copies of what it
 * reports, so it stays valid after the original is gone.
 */
#include "runtime/system/UncaughtErrorEvent.h"

#include "runtime/NativeApp.h"

namespace runtime {

UncaughtErrorEvent::UncaughtErrorEvent(std::exception_ptr thrown) : Event(NativeApp::UNCAUGHT_ERROR, false, true) {
    try {
        // Rethrowing is how the type behind an exception_ptr is found; a null one falls through to
        // the fixed text.
        if (thrown) std::rethrow_exception(thrown);
        text_ = "unknown error";
    } catch (const Error& e) {
        error_ = std::make_shared<Error>(e);
        text_ = e.toString();
    } catch (const std::exception& e) {
        text_ = e.what();
    } catch (...) {
        text_ = "unknown error";
    }
}

UncaughtErrorEvent::UncaughtErrorEvent(const Event& errorEvent)
    : Event(NativeApp::UNCAUGHT_ERROR, false, true), errorEvent_(errorEvent.clone()), text_(errorEvent.toString()) {}

// The copy shares the stored error and event, which are const.
std::unique_ptr<Event> UncaughtErrorEvent::clone() const { return std::make_unique<UncaughtErrorEvent>(*this); }

std::string UncaughtErrorEvent::toString() const {
    return "[UncaughtErrorEvent type=\"" + type() + "\" text=\"" + text_ + "\"]";
}

}  // namespace runtime
