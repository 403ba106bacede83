#pragma once
// Listeners by event type, with capture flag, priority and weak references.
// Higher priorities run first, equal priorities in the order of registration.
// An object with an event parent (display-list nodes) gets capture, target
// and bubble phases along its ancestors.

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/Event.h"

namespace runtime {

class EventDispatcher {
public:
    EventDispatcher() = default;
    virtual ~EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Adding a listener already registered for (type, useCapture) changes nothing.
    // A weak listener is dropped once its owner releases it.
    void addEventListener(const std::string& type, const EventListenerPtr& listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false);
    void removeEventListener(const std::string& type, const EventListenerPtr& listener, bool useCapture = false);
    bool hasEventListener(const std::string& type) const;
    // True if this object or one of its event ancestors listens for the type.
    bool willTrigger(const std::string& type) const;
    // Returns false when a listener called preventDefault().
    bool dispatchEvent(Event& event);

protected:
    // The next object of the capture/bubble path; none for plain dispatchers.
    virtual EventDispatcher* eventParent() const { return nullptr; }

private:
    struct Entry {
        EventListenerPtr strong;
        std::weak_ptr<EventListener> weak;
        int priority = 0;
        bool capture = false;
        bool removed = false;
        EventListener* identity() const;
    };
    struct ListenerList {
        std::vector<Entry> entries;
        std::vector<Entry> added;  // registered while this list was being walked
        int walking = 0;
        bool needsCompaction = false;
    };

    static void insertByPriority(std::vector<Entry>& entries, Entry entry);
    void notify(Event& event, bool capturePhase);
    static void settle(ListenerList& list);

    std::unordered_map<std::string, ListenerList> listeners_;
};

}  // namespace runtime
