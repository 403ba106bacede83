/*
 * Pins down how events reach listeners: by priority within one dispatcher, then along a chain of
 * parents from the root down to the target and, for bubbling events, back up. Most tests have
 * listeners append to a string and compare it with the expected order. Others change the listener
 * list, stop the event or dispatch again while a walk is under way, since the walk must stay
 * intact through all three.
 */
#include "runtime/EventDispatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

using runtime::Event;
using runtime::EventDispatcher;
using runtime::EventPhase;
using runtime::makeListener;

namespace {

// A dispatcher with an event parent, as display-list nodes have.
class Node : public EventDispatcher {
public:
    // The parent is held as a plain pointer, so it must outlive the child; the tests declare root,
    // mid and leaf in that order, and they are destroyed in reverse.
    explicit Node(Node* parent = nullptr) : parent_(parent) {}

protected:
    // The dispatcher finds an event's path by following this link until it is null.
    EventDispatcher* eventParent() const override { return parent_; }

private:
    Node* parent_;
};

TEST(EventDispatcher, HigherPriorityFirstThenRegistrationOrder) {
    EventDispatcher d;
    std::string order;
    auto a = makeListener([&](Event&) { order += "a"; });
    auto b = makeListener([&](Event&) { order += "b"; });
    auto c = makeListener([&](Event&) { order += "c"; });
    d.addEventListener("x", a, false, 0);
    d.addEventListener("x", b, false, 1000);
    d.addEventListener("x", c, false, 0);
    d.addEventListener("x", a, false, 5);  // already registered: ignored
    Event e("x");
    d.dispatchEvent(e);
    // b leads with priority 1000, then a and c share 0 and keep their order of registration. Had
    // the second call moved a to priority 5 the result would look the same, but a second entry
    // would give "baac".
    EXPECT_EQ(order, "bac");
}

TEST(EventDispatcher, ListenerRemovedDuringDispatchIsNotCalledAfterwards) {
    EventDispatcher d;
    int secondCalls = 0, addedCalls = 0;
    runtime::EventListenerPtr second = makeListener([&](Event&) { ++secondCalls; });
    auto added = makeListener([&](Event&) { ++addedCalls; });
    auto first = makeListener([&](Event&) {
        // Removal takes effect within the running walk, while an addition waits for the next one.
        // Removal matches the listener object itself, so the same pointer that was registered has
        // to be passed.
        d.removeEventListener("x", second);
        d.addEventListener("x", added);
    });
    d.addEventListener("x", first);
    d.addEventListener("x", second);
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(addedCalls, 0);  // added during the walk: runs from the next dispatch on
    // The first listener runs again and repeats both calls: the removal finds nothing, and the
    // addition is a duplicate, so the added listener still runs once.
    d.dispatchEvent(e);
    EXPECT_EQ(addedCalls, 1);
    EXPECT_TRUE(d.hasEventListener("x"));
}

TEST(EventDispatcher, WeakListenerVanishesWithItsOwner) {
    EventDispatcher d;
    int calls = 0;
    auto weak = makeListener([&](Event&) { ++calls; });
    // The last argument asks for a weak registration: the dispatcher does not keep the listener
    // alive, so the local pointer is its only owner until the reset below.
    d.addEventListener("x", weak, false, 0, true);
    Event e("x");
    d.dispatchEvent(e);
    weak.reset();
    d.dispatchEvent(e);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.hasEventListener("x"));
}

TEST(EventDispatcher, CaptureTargetBubblePhasesAndStops) {
    Node root, mid(&root), leaf(&mid);
    std::string log;
    auto record = [&](const char* name) {
        // The name is copied into the listener, because the parameter is gone by the time the
        // event arrives; the log is shared by reference.
        return makeListener([&log, name](Event& e) {
            log += name;
            log += std::to_string(static_cast<int>(e.eventPhase()));
            log += ' ';
        });
    };
    auto rc = record("rootC"), rb = record("rootB"), mc = record("midC"), mb = record("midB"), lt = record("leaf");
    root.addEventListener("t", rc, true);
    root.addEventListener("t", rb);
    mid.addEventListener("t", mc, true);
    mid.addEventListener("t", mb);
    leaf.addEventListener("t", lt);

    Event bubbling("t", true);
    leaf.dispatchEvent(bubbling);
    // The digit is the phase: 1 capture, 2 target, 3 bubble.
    EXPECT_EQ(log, "rootC1 midC1 leaf2 midB3 rootB3 ");
    EXPECT_EQ(bubbling.target(), &leaf);

    log.clear();
    Event flat("t", false);
    leaf.dispatchEvent(flat);
    // An event that does not bubble still passes the ancestors' capture listeners; only the way
    // back up is left out.
    EXPECT_EQ(log, "rootC1 midC1 leaf2 ");

    // stopPropagation at mid's capture: other listeners at mid still run, nothing below.
    log.clear();
    auto stopper = makeListener([](Event& e) { e.stopPropagation(); });
    // Priority 10 puts the stopper ahead of the recorder at mid, so the recorder's entry shows
    // that the remaining listeners of that node still ran.
    mid.addEventListener("t", stopper, true, 10);
    leaf.dispatchEvent(bubbling);
    EXPECT_EQ(log, "rootC1 midC1 ");

    // stopImmediatePropagation: not even the rest of mid's listeners.
    log.clear();
    mid.removeEventListener("t", stopper, true);
    auto immediate = makeListener([](Event& e) { e.stopImmediatePropagation(); });
    mid.addEventListener("t", immediate, true, 10);
    // The event was stopped in the dispatch before and is used again here. Reaching the root's
    // capture listener shows that each dispatch starts with the stop state cleared.
    leaf.dispatchEvent(bubbling);
    EXPECT_EQ(log, "rootC1 ");
    // willTrigger also looks at the ancestors, whereas hasEventListener asks about one dispatcher.
    EXPECT_TRUE(leaf.willTrigger("t"));
    EXPECT_FALSE(root.willTrigger("other"));
}

// A listener that dispatches again grows the per-thread pool of ancestor paths
// the first time the nesting gets that deep; the outer dispatch must still walk
// its own path afterwards. Each case runs on a fresh thread so the pool starts
// empty, and nests three levels from one phase.
TEST(EventDispatcher, NestedDispatchFromEachPhaseKeepsTheOuterPath) {
    struct Case {
        const char* phase;
        bool capture;
        int node;  // 0 root, 1 mid, 2 leaf
    };
    for (const Case c : {Case{"capture", true, 0}, Case{"target", false, 2}, Case{"bubble", false, 1}}) {
        SCOPED_TRACE(c.phase);
        std::map<std::string, std::string> visits;  // per event type, in order
        std::thread([&] {
            Node root, mid(&root), leaf(&mid);
            Node* nodes[] = {&root, &mid, &leaf};
            const char* names[] = {"root", "mid", "leaf"};
            // Keeps a reference to each listener for as long as the nodes are in use.
            std::vector<runtime::EventListenerPtr> keep;
            for (int level = 1; level <= 3; ++level) {
                const std::string type = std::to_string(level);
                for (int n = 0; n < 3; ++n) {
                    for (bool capture : {true, false}) {
                        if (n == 2 && capture) continue;  // the target has no capture phase of its own
                        keep.push_back(makeListener([&visits, type, name = names[n]](Event& e) {
                            visits[type] += std::string(name) + std::to_string(static_cast<int>(e.eventPhase())) + " ";
                        }));
                        nodes[n]->addEventListener(type, keep.back(), capture);
                    }
                }
                // Level 3 is the deepest, so it gets recorders but no listener that dispatches
                // further.
                if (level == 3) break;
                keep.push_back(makeListener([&leaf, next = std::to_string(level + 1)](Event&) {
                    Event inner(next, true);
                    leaf.dispatchEvent(inner);
                }));
                // Priority 10 runs the nested dispatch before the recorder of the same node and
                // phase, so the outer walk does most or all of its recording after the pool has
                // grown.
                nodes[c.node]->addEventListener(type, keep.back(), c.capture, 10);
            }
            Event outer("1", true);
            // Event "1" sets off "2", which sets off "3", each from inside the walk of the one
            // before. Joining the thread ends all use of the visits map before it is read.
            leaf.dispatchEvent(outer);
        }).join();
        for (const char* type : {"1", "2", "3"}) {
            // The triggering listener sits at one node in one phase, so it fires once per walk and
            // each type shows exactly one complete path; a damaged path would lose or repeat
            // entries.
            EXPECT_EQ(visits[type], "root1 mid1 leaf2 mid3 root3 ") << "event " << type;
        }
    }
}

TEST(Event, TextFormAndClone) {
    Event e("tick", true, false);
    // Phase 0 means that the event has not been dispatched yet.
    EXPECT_EQ(e.toString(), "[Event type=\"tick\" bubbles=true cancelable=false eventPhase=0]");
    auto copy = e.clone();
    EXPECT_EQ(copy->type(), "tick");
    EXPECT_TRUE(copy->bubbles());
}

}  // namespace
