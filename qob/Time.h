#pragma once
// The framework clock: a game time that advances by a fixed step per update,
// and on each update, in this order, the callbacks queued for the next
// frame, the per-frame TimeEvent, the frame listeners and the timed callbacks
// that have come due. Tweens, animations and emitters hang on a clock as
// frame listeners, so pausing a clock freezes everything on it.
//
// Callbacks and listeners are shared functions; the pointer is the identity
// that cancelCall and stopFrameListen use. An update allocates nothing in
// the steady state. Every call an update makes is guarded and logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qob/TimeEvent.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/TweenClock.h"
#include "runtime/EventDispatcher.h"

namespace qob {

using Callback = std::shared_ptr<std::function<void()>>;
using FrameListener = std::shared_ptr<std::function<void(TimeEvent&)>>;

template <class F>
Callback makeCallback(F fn) {
    return std::make_shared<std::function<void()>>(std::move(fn));
}
template <class F>
FrameListener makeFrameListener(F fn) {
    return std::make_shared<std::function<void(TimeEvent&)>>(std::move(fn));
}

// One queued call. A none Callback marks the entry as cancelled.
struct TimedCallback {
    double NextCallAt = 0;
    qob::Callback Callback;
    int32_t RepeatCount = 1;  // 1 once, 0 without end, n > 1 n times in all
    double Delay = 0;
};

class Time : public TweenClock {
public:
    // The application clock, made by init().
    static Time* Singleton;
    // The fixed step, 1 / the stage frame rate; recomputed by every clock's construction.
    static double FrameTime;

    // A self-updating clock advances itself on the runtime's per-frame event.
    explicit Time(bool selfUpdating = false);
    ~Time() override;
    Time(const Time&) = delete;
    Time& operator=(const Time&) = delete;

    // Creates Singleton (not self-updating), replacing an earlier one, and
    // makes it the clock tweens use by default.
    static void init();

    double CurrTime = 0;
    bool Paused = false;
    double RealFPS = 0;
    int32_t LastFrameTime = 0;
    double RealFrameTime = 0;

    void frameUpdate();

    // Replaces a pending call of the same function; a negative time only cancels.
    void callAfter(const Callback& callback, double timeInSeconds, int32_t repeatCount = 1);
    void cancelCall(const Callback& callback);
    // The same function queued twice runs twice.
    void callInNextFrame(const Callback& callback);
    // Adding a listener twice keeps one membership. Listeners may add and
    // remove listeners during an update; one removed before its turn is not called.
    void frameListen(const FrameListener& listener);
    void stopFrameListen(const FrameListener& listener);
    void pause() { Paused = true; }
    void unpause() { Paused = false; }
    double getCurrTime() const { return CurrTime; }
    // Removes the per-frame listener of a self-updating clock.
    void cleanup();

    // A tween driven by this clock: EaseAny::start(..., this).
    std::shared_ptr<EaseAny> ease(std::shared_ptr<Tweenable> obj, EaseAny::EaseFunction easer, double time,
                                  EaseAny::FinishCallback callOnFinish = nullptr, double delay = 0);

    // Tweens' step listeners run with the frame listeners (TweenClock).
    void listenSteps(const StepListenerPtr& listener) override;
    void stopListenSteps(const StepListenerPtr& listener) override;

    // The event-dispatcher operations, forwarded to Dispatcher.
    void addEventListener(const std::string& type, const runtime::EventListenerPtr& listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false) {
        Dispatcher.addEventListener(type, listener, useCapture, priority, useWeakReference);
    }
    void removeEventListener(const std::string& type, const runtime::EventListenerPtr& listener,
                             bool useCapture = false) {
        Dispatcher.removeEventListener(type, listener, useCapture);
    }
    bool hasEventListener(const std::string& type) const { return Dispatcher.hasEventListener(type); }
    bool willTrigger(const std::string& type) const { return Dispatcher.willTrigger(type); }
    bool dispatchEvent(runtime::Event& event) { return Dispatcher.dispatchEvent(event); }

    // The queue, ordered by due time; dead entries wait to reach the head.
    std::vector<std::shared_ptr<TimedCallback>> ActiveCallbacks;
    // Callback → its live entry.
    std::unordered_map<const std::function<void()>*, std::shared_ptr<TimedCallback>> CallbackLookup;
    struct FrameListenerEntry {
        FrameListener frame;
        StepListenerPtr step;
        bool removed = false;
    };
    std::vector<FrameListenerEntry> FrameListeners;
    std::vector<Callback> NextFrameCallbacks;
    std::vector<Callback> NextFrameSpare;
    static constexpr size_t NEXT_FRAME_ROOM = 64;
    runtime::EventDispatcher Dispatcher;
    TimeEvent CachedTimeEvent;

private:
    void insert(const std::shared_ptr<TimedCallback>& entry);
    void runFrameListeners();
    void runTimedCallbacks();
    void addListenerEntry(FrameListenerEntry entry, const void* identity);
    void removeListenerEntry(const void* identity);

    static std::unique_ptr<Time> owned_;
    runtime::EventListenerPtr selfUpdate_;
    int walking_ = 0;
    bool listenersRemoved_ = false;
    // Repeating entries without a delay wait here until the end of the
    // update, so that they run once per update instead of without end.
    std::vector<std::shared_ptr<TimedCallback>> deferred_;
};

}  // namespace qob
