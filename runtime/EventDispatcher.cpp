/*
 * Keeps listener lists by event type and sends an event through them: down the ancestors, to the
 * target itself, then back up if the event bubbles. dispatchEvent records the ancestor path first
 * and calls notify on each object in turn, and notify runs the matching listeners there. Listeners
 * may add or remove others, or dispatch again, during this. So a list being walked is never
 * reordered: additions wait in a second vector and removals are only marked, until settle applies
 * both when the outermost walk ends.
 */
#include "runtime/EventDispatcher.h"

#include <algorithm>
#include <deque>

#include "runtime/Assert.h"

namespace runtime {
namespace {

// Ancestor paths of nested dispatches, reused so that dispatch allocates
// nothing once the pool has grown to the deepest nesting seen. A deque, so
// that growing it for a nested dispatch leaves the outer paths in place.
struct PathPool {
    // Slots at indexes below depth belong to dispatches still running on this thread; a nested
    // dispatch takes the next slot.
    std::deque<std::vector<EventDispatcher*>> paths;
    size_t depth = 0;
};
thread_local PathPool tPathPool;

}  // namespace

// Null once a weak listener has expired, so such an entry matches no listener in the add and
// remove checks.
EventListener* EventDispatcher::Entry::identity() const {
    if (strong) return strong.get();
    auto locked = weak.lock();
    return locked.get();
}

// Goes in front of the first entry with a strictly lower priority, so equals keep their order:
// into 5, 0, a new 0 lands last and a new 3 lands between.
void EventDispatcher::insertByPriority(std::vector<Entry>& entries, Entry entry) {
    auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.priority < entry.priority; });
    entries.insert(at, std::move(entry));
}

void EventDispatcher::addEventListener(const std::string& type, const EventListenerPtr& listener, bool useCapture,
                                       int priority, bool useWeakReference) {
    if (!listener) return;
    ListenerList& list = listeners_[type];
    // The same function may be registered twice for a type, once per capture flag. Priority is not
    // compared, so adding again with another priority keeps the old one.
    auto same = [&](const Entry& e) { return !e.removed && e.capture == useCapture && e.identity() == listener.get(); };
    if (std::any_of(list.entries.begin(), list.entries.end(), same) ||
        std::any_of(list.added.begin(), list.added.end(), same)) {
        return;
    }
    Entry entry;
    if (useWeakReference) entry.weak = listener;
    else entry.strong = listener;
    entry.priority = priority;
    entry.capture = useCapture;
    // Inserting into entries now could move the elements that notify refers to by index and
    // reference.
    if (list.walking > 0) list.added.push_back(std::move(entry));
    else insertByPriority(list.entries, std::move(entry));
}

void EventDispatcher::removeEventListener(const std::string& type, const EventListenerPtr& listener, bool useCapture) {
    auto found = listeners_.find(type);
    if (found == listeners_.end() || !listener) return;
    ListenerList& list = found->second;
    auto matches = [&](const Entry& e) {
        return !e.removed && e.capture == useCapture && e.identity() == listener.get();
    };
    // Waiting entries are not being walked, so they can be erased at once, unlike those in
    // entries.
    list.added.erase(std::remove_if(list.added.begin(), list.added.end(), matches), list.added.end());
    for (Entry& e : list.entries) {
        if (matches(e)) {
            e.removed = true;
            e.strong.reset();
            e.weak.reset();
            list.needsCompaction = true;
        }
    }
    if (list.walking == 0) settle(list);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    auto found = listeners_.find(type);
    if (found == listeners_.end()) return false;
    const ListenerList& list = found->second;
    auto live = [](const Entry& e) { return !e.removed && e.identity() != nullptr; };
    return std::any_of(list.entries.begin(), list.entries.end(), live) ||
           std::any_of(list.added.begin(), list.added.end(), live);
}

bool EventDispatcher::willTrigger(const std::string& type) const {
    for (const EventDispatcher* d = this; d; d = d->eventParent()) {
        if (d->hasEventListener(type)) return true;
    }
    return false;
}

void EventDispatcher::settle(ListenerList& list) {
    if (list.needsCompaction) {
        list.entries.erase(
            std::remove_if(list.entries.begin(), list.entries.end(), [](const Entry& e) { return e.removed; }),
            list.entries.end());
        list.needsCompaction = false;
    }
    // Inserted in the order they were added, which keeps registration order among equal
    // priorities.
    for (Entry& e : list.added) insertByPriority(list.entries, std::move(e));
    list.added.clear();
}

void EventDispatcher::notify(Event& event, bool capturePhase) {
    auto found = listeners_.find(event.type());
    if (found == listeners_.end()) return;
    ListenerList& list = found->second;
    event.currentTarget_ = this;
    // Settles the list even when a listener throws, so that it stays usable.
    struct Walk {
        ListenerList& list;
        explicit Walk(ListenerList& l) : list(l) { ++list.walking; }
        ~Walk() {
            GULPO_ASSERT(list.walking > 0);
            if (--list.walking == 0) settle(list);
        }
    } walk(list);
    // The list cannot grow or shrink until the walk ends, so this count holds even when listeners
    // register others.
    const size_t count = list.entries.size();
    for (size_t i = 0; i < count && !event.stoppedImmediately_; ++i) {
        Entry& e = list.entries[i];
        if (e.removed || e.capture != capturePhase) continue;
        // A shared copy keeps the function alive while it runs, even if it removes itself and the
        // entry lets go of it.
        EventListenerPtr fn = e.strong ? e.strong : e.weak.lock();
        if (!fn) {
            e.removed = true;  // a weak listener whose owner let go
            list.needsCompaction = true;
            continue;
        }
        (*fn)(event);
    }
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.resetDispatchState();
    event.target_ = this;

    PathPool& pool = tPathPool;
    if (pool.paths.size() <= pool.depth) pool.paths.emplace_back();
    std::vector<EventDispatcher*>& path = pool.paths[pool.depth++];
    struct Depth {
        PathPool& pool;
        ~Depth() {
            GULPO_ASSERT(pool.depth > 0);
            --pool.depth;
        }
    } depth{pool};
    // The path is fixed before any listener runs, so reparenting during the dispatch does not
    // change which objects are visited. The cleared vector keeps its capacity.
    path.clear();
    for (EventDispatcher* p = eventParent(); p; p = p->eventParent()) path.push_back(p);

    event.phase_ = EventPhase::CAPTURING;
    // The path runs from parent to root, so capturing walks it backwards, root first.
    for (auto it = path.rbegin(); it != path.rend() && !event.stopped_; ++it) {
        (*it)->notify(event, true);
    }
    if (!event.stopped_) {
        event.phase_ = EventPhase::AT_TARGET;
        notify(event, false);
    }
    if (event.bubbles()) {
        event.phase_ = EventPhase::BUBBLING;
        for (auto it = path.begin(); it != path.end() && !event.stopped_; ++it) {
            (*it)->notify(event, false);
        }
    }
    event.currentTarget_ = nullptr;
    event.phase_ = EventPhase::NONE;
    return !event.defaultPrevented_;
}

}  // namespace runtime
