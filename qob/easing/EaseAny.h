#pragma once
// A fire-and-forget tween: moves numeric properties of one object from start
// to end values over a duration, shaped by an easing function (Easers).
//
//   EaseAny::start(obj, Easers::deccel, 0.5)->add("x", 0, 100)->add("alpha", 0, 1);
//
// A tween hangs on a clock (TweenClock, the application clock unless given)
// and advances by the clock's fixed step. The clock keeps it alive; it ends by itself after its last
// pass (calling CallOnFinish), with stop(), on a "ClearEasers" event sent to
// its target, or silently when its target leaves the stage or the property
// named by StopOnNull becomes empty. Updates allocate nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qob/easing/TweenClock.h"
#include "qob/Tweenable.h"
#include "runtime/Event.h"

namespace qob {

class EaseAny : public std::enable_shared_from_this<EaseAny> {
public:
    using EaseFunction = std::function<double(double)>;
    using FinishCallback = std::function<void(const std::shared_ptr<Tweenable>&)>;
    // One moving property: its name and its start and end values.
    struct Prop {
        std::string name;
        double start = 0;
        double end = 0;
    };

    // The event type that stops every tween of its target.
    static constexpr const char* CLEAR_EASERS = "ClearEasers";

    TweenClock* Timer = nullptr;
    std::shared_ptr<Tweenable> Target;
    std::vector<Prop> Props;
    EaseFunction Easer;
    double CurrTime = 0;
    double MaxTime = 0;
    FinishCallback CallOnFinish;
    uint32_t Loops = 1;  // passes still to run; 0 runs without end
    double Delay = 0;
    std::string StopOnNull = "stage";

    // Creates and starts a tween on `timer`, or on TweenClock::Default when none.
    static std::shared_ptr<EaseAny> start(std::shared_ptr<Tweenable> obj, EaseFunction easer, double time,
                                          FinishCallback callOnFinish = nullptr, double delay = 0,
                                          TweenClock* timer = nullptr);
    // A finish callback that takes the target out of its parent.
    static void REMOVE(const std::shared_ptr<Tweenable>& target);

    // Records the property and sets it to `start` at once. Adding a property
    // again replaces its start and end.
    std::shared_ptr<EaseAny> add(std::string_view prop, double start, double finish);
    std::shared_ptr<EaseAny> setCallOnFinish(FinishCallback callOnFinish);
    std::shared_ptr<EaseAny> setDelay(double delay);
    std::shared_ptr<EaseAny> setLoops(uint32_t loops);
    std::shared_ptr<EaseAny> setStopOnNull(std::string propertyName);
    // Moves the tween to another clock.
    void setTimer(TweenClock* timer);
    // Ends the tween without its finish callback; harmless when stopped.
    void stop();
    bool isRunning() const { return !listener_.expired(); }

    // The clock's listener: one step of the tween, `updateDelta` seconds long.
    void frameUpdate(double updateDelta);

    ~EaseAny();

private:
    struct Key {};

public:
    explicit EaseAny(Key) {}

private:
    void subscribe();

    // The clock holds the listener and the listener holds the tween; the
    // tween only remembers it for unsubscribing.
    std::weak_ptr<TweenClock::StepListener> listener_;
    runtime::EventListenerPtr clearListener_;
    runtime::EventDispatcher* clearSource_ = nullptr;
};

}  // namespace qob
