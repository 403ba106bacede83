/*
 * Runs a tween from its creation to its end on a clock's steps. start fills in the fields and
 * subscribes; from then on the clock calls frameUpdate, which waits out the delay, writes the
 * eased values to the target and counts the passes. All ways of ending a running tween inside this
 * code go through stop, which drops both the clock listener and the "ClearEasers" listener.
 * Ownership runs from clock to listener to tween, so the tween keeps only a weak pointer back.
 */
#include "qob/easing/EaseAny.h"

#include "runtime/EventDispatcher.h"

namespace qob {

// Read at the moment start is called, so it must be set before tweens that name no clock are
// started.
TweenClock* TweenClock::Default = nullptr;

std::shared_ptr<EaseAny> EaseAny::start(std::shared_ptr<Tweenable> obj, EaseFunction easer, double time,
                                        FinishCallback callOnFinish, double delay, TweenClock* timer) {
    auto tween = std::make_shared<EaseAny>(Key{});
    tween->Timer = timer ? timer : TweenClock::Default;
    tween->Target = std::move(obj);
    tween->Easer = std::move(easer);
    tween->MaxTime = time;
    tween->CallOnFinish = std::move(callOnFinish);
    tween->Delay = delay;
    // Comes last because subscribe reads Timer and Target.
    tween->subscribe();
    return tween;
}

void EaseAny::subscribe() {
    std::shared_ptr<EaseAny> self = shared_from_this();
    auto listener = std::make_shared<TweenClock::StepListener>([self](double step) { self->frameUpdate(step); });
    listener_ = listener;
    if (Timer) Timer->listenSteps(listener);

    if (Target) clearSource_ = Target->tweenEvents();
    // The dispatcher holds this listener weakly, so clearListener_ is what keeps it alive. The
    // lambda holds the tween weakly in turn, as a strong pointer would make the tween own itself.
    if (clearSource_) {
        std::weak_ptr<EaseAny> weak = self;
        clearListener_ = runtime::makeListener([weak](runtime::Event&) {
            if (auto tween = weak.lock()) tween->stop();
        });
        // Weak, so that a tween dropped by its clock after an error leaves nothing behind.
        clearSource_->addEventListener(CLEAR_EASERS, clearListener_, false, 0, true);
    }
}

EaseAny::~EaseAny() {
    if (clearSource_ && clearListener_) clearSource_->removeEventListener(CLEAR_EASERS, clearListener_);
}

void EaseAny::REMOVE(const std::shared_ptr<Tweenable>& target) {
    if (target) target->removeFromParent();
}

std::shared_ptr<EaseAny> EaseAny::add(std::string_view prop, double start, double finish) {
    bool found = false;
    for (Prop& p : Props) {
        if (p.name == prop) {
            p.start = start;
            p.end = finish;
            found = true;
            break;
        }
    }
    if (!found) Props.push_back(Prop{std::string(prop), start, finish});
    // Written at once, so the target already shows the start value during a delay.
    if (Target) Target->setNumericProperty(prop, start);
    return shared_from_this();
}

std::shared_ptr<EaseAny> EaseAny::setCallOnFinish(FinishCallback callOnFinish) {
    CallOnFinish = std::move(callOnFinish);
    return shared_from_this();
}

std::shared_ptr<EaseAny> EaseAny::setDelay(double delay) {
    Delay = delay;
    return shared_from_this();
}

std::shared_ptr<EaseAny> EaseAny::setLoops(uint32_t loops) {
    Loops = loops;
    return shared_from_this();
}

std::shared_ptr<EaseAny> EaseAny::setStopOnNull(std::string propertyName) {
    StopOnNull = std::move(propertyName);
    return shared_from_this();
}

void EaseAny::setTimer(TweenClock* timer) {
    // The lock keeps the listener, and with it the tween, alive between leaving one clock and
    // joining the next. A stopped tween has no listener left, so it only records the new clock and
    // does not restart.
    std::shared_ptr<TweenClock::StepListener> listener = listener_.lock();
    if (listener && Timer) Timer->stopListenSteps(listener);
    Timer = timer;
    if (listener && Timer) Timer->listenSteps(listener);
}

void EaseAny::stop() {
    // The listener may be the last owner of the tween, so a caller must hold its own reference
    // throughout, as frameUpdate does.
    if (std::shared_ptr<TweenClock::StepListener> listener = listener_.lock()) {
        listener_.reset();
        if (Timer) Timer->stopListenSteps(listener);
    }
    if (clearSource_ && clearListener_) {
        clearSource_->removeEventListener(CLEAR_EASERS, clearListener_);
        clearListener_.reset();
    }
}

void EaseAny::frameUpdate(double updateDelta) {
    // Unsubscribing may release the last owner; stay alive to the end.
    std::shared_ptr<EaseAny> keep = shared_from_this();
    // Checked during the delay too. Ending here skips CallOnFinish.
    if (!Target || !Target->isOnStage() || (!StopOnNull.empty() && !Target->isPropertySet(StopOnNull))) {
        stop();
        return;
    }
    // A step that begins with delay left is spent on waiting, and its surplus is not carried over:
    // a delay of 0.05 with steps of 0.02 takes three steps, and the fourth one moves the target.
    if (Delay > 0) {
        Delay -= updateDelta;
        return;
    }
    CurrTime += updateDelta;
    bool passComplete = false;
    // Clamping makes the last step of a pass ease exactly 1: with MaxTime 0.05 and steps of 0.02,
    // the third step reaches 0.06 and is cut to 0.05.
    if (CurrTime >= MaxTime) {
        CurrTime = MaxTime;
        passComplete = true;
    }
    // A zero duration completes its pass at once instead of dividing 0 by 0.
    double v = Easer(MaxTime > 0 ? CurrTime / MaxTime : 1.0);
    for (const Prop& p : Props) Target->setNumericProperty(p.name, (p.end - p.start) * v + p.start);
    if (!passComplete) return;
    CurrTime = 0;
    // Must come before the decrement, which would wrap an unsigned 0 around to a huge count.
    if (Loops == 0) return;
    if (--Loops == 0) {
        // Stopping first means the callback finds the tween no longer running.
        stop();
        if (CallOnFinish) CallOnFinish(Target);
    }
}

}  // namespace qob
