#pragma once
// What a tween needs from the clock that drives it: a set of step listeners,
// each called once per update with the clock's fixed step in seconds. The
// clock holds its listeners (and through them the tweens) until they are
// removed. The framework clock, Time, is one; tests drive tweens with their own.

#include <functional>
#include <memory>

namespace qob {

class TweenClock {
public:
    using StepListener = std::function<void(double updateDelta)>;
    using StepListenerPtr = std::shared_ptr<StepListener>;

    virtual ~TweenClock() = default;
    // Adding a listener twice keeps one membership.
    virtual void listenSteps(const StepListenerPtr& listener) = 0;
    // A listener removed during an update is not called again.
    virtual void stopListenSteps(const StepListenerPtr& listener) = 0;

    // The clock tweens use when none is given (the application clock).
    static TweenClock* Default;
};

}  // namespace qob
