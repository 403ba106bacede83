#pragma once
// The runtime's event object. Dispatchers fill in target, current target and
// phase; listeners may stop propagation.

#include <functional>
#include <memory>
#include <string>

namespace runtime {

class EventDispatcher;

enum class EventPhase { NONE = 0, CAPTURING = 1, AT_TARGET = 2, BUBBLING = 3 };

class Event {
public:
    explicit Event(std::string type, bool bubbles = false, bool cancelable = false);
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    bool cancelable() const { return cancelable_; }
    EventDispatcher* target() const { return target_; }
    EventDispatcher* currentTarget() const { return currentTarget_; }
    EventPhase eventPhase() const { return phase_; }

    // Listeners at the current object still run; no further object is visited.
    void stopPropagation() { stopped_ = true; }
    // No further listener runs, not even at the current object.
    void stopImmediatePropagation() { stopped_ = stoppedImmediately_ = true; }
    void preventDefault() {
        if (cancelable_) defaultPrevented_ = true;
    }
    bool isDefaultPrevented() const { return defaultPrevented_; }

    // A fresh copy with the same type and payload, not yet dispatched.
    virtual std::unique_ptr<Event> clone() const;
    // "[Event type="..." bubbles=false cancelable=false eventPhase=2]"
    virtual std::string toString() const;

protected:
    // For events that are created once and reused with another type.
    void setType(std::string type) { type_ = std::move(type); }
    std::string formatToString(const std::string& className) const;

private:
    friend class EventDispatcher;
    void resetDispatchState();

    std::string type_;
    bool bubbles_;
    bool cancelable_;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    EventPhase phase_ = EventPhase::NONE;
    bool stopped_ = false;
    bool stoppedImmediately_ = false;
    bool defaultPrevented_ = false;
};

// Listeners are shared functions: the pointer is the listener's identity, so
// the owner keeps the pointer it registered and removes it with the same one.
using EventListener = std::function<void(Event&)>;
using EventListenerPtr = std::shared_ptr<EventListener>;

inline EventListenerPtr makeListener(EventListener fn) { return std::make_shared<EventListener>(std::move(fn)); }

// A listener for events of a known class E (the dispatcher of that event type
// only ever sends E).
template <class E, class F>
EventListenerPtr makeListenerFor(F fn) {
    return std::make_shared<EventListener>([fn = std::move(fn)](Event& e) mutable { fn(static_cast<E&>(e)); });
}

}  // namespace runtime
