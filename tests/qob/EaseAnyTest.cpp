// Tweens driven step by step on a test clock.
#include "qob/easing/EaseAny.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "qob/easing/Easers.h"
#include "runtime/EventDispatcher.h"

using qob::EaseAny;
using qob::Easers;

namespace {

// A clock that calls its step listeners once per step(), tolerating
// listeners that remove themselves, as the framework clock does.
class StepClock : public qob::TweenClock {
public:
    explicit StepClock(double stepSeconds) : stepSeconds_(stepSeconds) {}
    void listenSteps(const StepListenerPtr& l) override {
        // Registering the same listener twice has no effect, so it is called once per step.
        if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
    }
    void stopListenSteps(const StepListenerPtr& l) override { std::erase(listeners_, l); }
    void step(int times = 1) {
        for (int t = 0; t < times; ++t) {
            // Listeners may add or remove themselves during the pass, so the loop runs over a
            // copy. The copy also keeps a listener alive while it is being called.
            std::vector<StepListenerPtr> pass = listeners_;
            for (const auto& l : pass) {
                // Skips a listener that an earlier one removed in this same pass. One added during
                // the pass waits for the next step.
                if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
                (*l)(stepSeconds_);
            }
        }
    }
    size_t listenerCount() const { return listeners_.size(); }

private:
    double stepSeconds_;
    std::vector<StepListenerPtr> listeners_;
};

// A displayable object with a few numeric properties.
class Sprite : public qob::Tweenable, public runtime::EventDispatcher {
public:
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, double, std::less<>> props{{"x", 0}, {"y", 0}, {"scaleY", 1}, {"rotation", 0}, {"alpha", 1}};
    bool onStage = true;
    Sprite* parent = nullptr;
    std::vector<Sprite*> children;

    // Returns false for an unknown name and leaves value untouched, so callers must check the
    // result.
    bool getNumericProperty(std::string_view name, double& value) const override {
        auto it = props.find(name);
        if (it == props.end()) return false;
        value = it->second;
        return true;
    }
    bool setNumericProperty(std::string_view name, double value) override {
        auto it = props.find(name);
        if (it == props.end()) return false;
        it->second = value;
        return true;
    }
    bool isOnStage() const override { return onStage; }
    // Being removed also takes the sprite off the stage. The parent pointer is not owning, and
    // false means there was no parent.
    bool removeFromParent() override {
        if (!parent) return false;
        std::erase(parent->children, this);
        parent = nullptr;
        onStage = false;
        return true;
    }
    // The sprite is its own event source, so a CLEAR_EASERS event sent to it reaches its tweens.
    runtime::EventDispatcher* tweenEvents() override { return this; }
    double operator[](const std::string& name) const { return props.at(name); }
};

// Shared setup: a clock with quarter-second steps, one sprite and a callback that counts finished
// tweens. Since 0.25 is exact in binary, many results can be compared with plain equality.
struct Fixture : ::testing::Test {
    StepClock clock{0.25};
    std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
    int finished = 0;
    EaseAny::FinishCallback countFinish = [this](const std::shared_ptr<qob::Tweenable>&) { ++finished; };
};

}  // namespace

TEST_F(Fixture, LinearTweenInQuarterSteps) {
    // Only a weak pointer is kept, so the running tween has to be held alive through its
    // registration with the clock.
    std::weak_ptr<EaseAny> tween = EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("x", 0, 100);
    EXPECT_EQ((*sprite)["x"], 0);  // at its start value at once
    const double expected[] = {25, 50, 75, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(finished, 0);
        clock.step();
        EXPECT_EQ((*sprite)["x"], expected[i]) << "update " << i + 1;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(clock.listenerCount(), 0u);
    EXPECT_TRUE(tween.expired());  // nobody holds a finished tween
    // A further step must not reach the finished tween or count it again.
    clock.step();
    EXPECT_EQ(finished, 1);
}

TEST_F(Fixture, EndlessSinePulseEndsEveryPassAtTheStart) {
    StepClock fine(0.125);
    // Zero loops means no end. Eight steps of 0.125 make up one pass of a second.
    EaseAny::start(sprite, Easers::sine, 1, countFinish, 0, &fine)->add("scaleY", 1, 0.8)->setLoops(0);
    double lowest = 1;
    for (int pass = 0; pass < 5; ++pass) {
        for (int i = 0; i < 8; ++i) {
            fine.step();
            lowest = std::min(lowest, (*sprite)["scaleY"]);
        }
        EXPECT_EQ((*sprite)["scaleY"], 1) << "pass " << pass;
    }
    // The turning point is halfway through a pass, where scaleY comes down to the end value 0.8
    // before it goes back to 1.
    EXPECT_NEAR(lowest, 0.8, 1e-12);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(fine.listenerCount(), 1u);
}

TEST_F(Fixture, Sine4DecaySwingsAndReturnsToZero) {
    StepClock fine(0.01);
    // Fifty steps of 0.01 cover the 0.5 seconds exactly once.
    EaseAny::start(sprite, Easers::sine4decay, 0.5, nullptr, 0, &fine)->add("rotation", 0, 30);
    double at15 = 0, at48 = 0;
    for (int i = 1; i <= 50; ++i) {
        fine.step();
        if (i == 15) at15 = (*sprite)["rotation"];  // f = 0.3
        if (i == 24) at48 = (*sprite)["rotation"];  // f = 0.48
    }
    EXPECT_NEAR(at15, 30 * Easers::sine4decay(0.3), 1e-9);
    // The swing goes to the other side of zero here, so the value is negative although the end
    // value is 30.
    EXPECT_NEAR(at48, -15.32, 0.05);
    EXPECT_EQ((*sprite)["rotation"], 0);
}

TEST_F(Fixture, SwingNearFifteenPercent) {
    StepClock fine(0.075);  // f = 0.15 after one update of a 0.5 s tween
    EaseAny::start(sprite, Easers::sine4decay, 0.5, nullptr, 0, &fine)->add("rotation", 0, 30);
    fine.step();
    EXPECT_NEAR((*sprite)["rotation"], 25.19, 0.01);
}

TEST_F(Fixture, DelayHoldsTheStartValueForTwoUpdates) {
    StepClock c(0.05);
    EaseAny::start(sprite, Easers::linear, 0.5, nullptr, 0.1, &c)->add("x", 10, 20);
    c.step();
    EXPECT_EQ((*sprite)["x"], 10);
    c.step();
    EXPECT_EQ((*sprite)["x"], 10);
    c.step();
    // The delay of 0.1 uses up two steps of 0.05. The third is the first to move: 0.05 / 0.5 = 0.1
    // of the way from 10 to 20 gives 11.
    EXPECT_NEAR((*sprite)["x"], 11, 1e-12);
}

TEST_F(Fixture, LeavingTheStageEndsSilently) {
    EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("x", 0, 100);
    clock.step();
    // The tween notices this at its next update. It then stops without moving x and without
    // calling the finish callback.
    sprite->onStage = false;
    clock.step();
    EXPECT_EQ((*sprite)["x"], 25);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(clock.listenerCount(), 0u);
}

TEST_F(Fixture, StopOnNullNamesAnotherProperty) {
    EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("x", 0, 100)->setStopOnNull("alpha");
    clock.step();
    // The named property is checked before anything is moved, so x stays at the 25 of the first
    // step.
    sprite->props["alpha"] = 0;
    clock.step();
    EXPECT_EQ((*sprite)["x"], 25);
    EXPECT_EQ(clock.listenerCount(), 0u);
    // A property the object does not have counts as empty.
    EaseAny::start(sprite, Easers::linear, 1, nullptr, 0, &clock)->add("y", 0, 100)->setStopOnNull("nothing");
    clock.step();
    EXPECT_EQ((*sprite)["y"], 0);
    EXPECT_EQ(finished, 0);
}

TEST_F(Fixture, LoopsRunThreePassesAndFinishOnce) {
    // Each pass of 0.5 seconds takes two steps, giving 5 and 10. Three passes end at the sixth
    // step, index 5, and the last value then stays.
    EaseAny::start(sprite, Easers::linear, 0.5, countFinish, 0, &clock)->add("x", 0, 10)->setLoops(3);
    std::vector<double> seen;
    for (int i = 0; i < 8; ++i) {
        clock.step();
        seen.push_back((*sprite)["x"]);
        EXPECT_EQ(finished, i == 5 ? 1 : (i > 5 ? 1 : 0)) << i;
    }
    EXPECT_EQ(seen, (std::vector<double>{5, 10, 5, 10, 5, 10, 10, 10}));
}

TEST_F(Fixture, TwoTweensOnOnePropertyTheLaterWins) {
    EaseAny::start(sprite, Easers::linear, 1, nullptr, 0, &clock)->add("x", 0, 100);
    EaseAny::start(sprite, Easers::linear, 1, nullptr, 0, &clock)->add("x", 0, -100);
    clock.step();
    // Both tweens run and write x in the order they were registered: first 25, then -25.
    EXPECT_EQ((*sprite)["x"], -25);
    EXPECT_EQ(clock.listenerCount(), 2u);
    clock.step(3);
    EXPECT_EQ((*sprite)["x"], -100);
    EXPECT_EQ(clock.listenerCount(), 0u);
}

TEST_F(Fixture, AddAgainReplacesAndPropertiesMoveTogether) {
    auto t = EaseAny::start(sprite, Easers::accel, 1, nullptr, 0, &clock)->add("x", 0, 100)->add("y", 10, 20);
    // Adding x again replaces its range and sets the new start value at once, so there are still
    // two properties.
    t->add("x", 50, 60);
    EXPECT_EQ(t->Props.size(), 2u);
    EXPECT_EQ((*sprite)["x"], 50);
    clock.step(2);
    // Halfway in time the easer gives 0.5 * 0.5 = 0.25, so x is 50 + 0.25 * 10 = 52.5 and y is
    // 12.5.
    EXPECT_DOUBLE_EQ((*sprite)["x"], 52.5);
    EXPECT_DOUBLE_EQ((*sprite)["y"], 12.5);
}

TEST_F(Fixture, ClearEasersEventAndStop) {
    std::weak_ptr<EaseAny> a = EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("x", 0, 100);
    std::weak_ptr<EaseAny> b = EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("y", 0, 100);
    clock.step();
    runtime::Event clear(EaseAny::CLEAR_EASERS);
    // One event ends both tweens of the sprite. They leave the clock, drop their event listener
    // and are released, and no finish callback runs.
    sprite->dispatchEvent(clear);
    EXPECT_EQ(clock.listenerCount(), 0u);
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
    EXPECT_FALSE(sprite->hasEventListener(EaseAny::CLEAR_EASERS));
    clock.step();
    EXPECT_EQ((*sprite)["x"], 25);
    EXPECT_EQ(finished, 0);

    // This pointer is strong, so the stopped tween still exists and can be asked whether it is
    // running.
    auto c = EaseAny::start(sprite, Easers::linear, 1, countFinish, 0, &clock)->add("x", 0, 100);
    c->stop();
    c->stop();  // harmless
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(clock.listenerCount(), 0u);
    EXPECT_FALSE(sprite->hasEventListener(EaseAny::CLEAR_EASERS));
}

TEST_F(Fixture, RemoveTakesTheTargetOutOfItsParent) {
    Sprite parent;
    sprite->parent = &parent;
    parent.children.push_back(sprite.get());
    // A duration of 0.25 is a single step, so REMOVE runs as the finish callback on the first
    // update.
    EaseAny::start(sprite, Easers::linear, 0.25, EaseAny::REMOVE, 0, &clock)->add("alpha", 1, 0);
    clock.step();
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(sprite->parent, nullptr);
    EaseAny::REMOVE(sprite);  // no parent: nothing happens
}

TEST_F(Fixture, SetTimerMovesTheTween) {
    StepClock other(0.5);
    auto t = EaseAny::start(sprite, Easers::linear, 1, nullptr, 0, &clock)->add("x", 0, 100);
    t->setTimer(&other);
    // The tween leaves its old clock at once, or it would be advanced by both.
    EXPECT_EQ(clock.listenerCount(), 0u);
    clock.step();
    EXPECT_EQ((*sprite)["x"], 0);
    // One step of 0.5 on the new clock is half the duration, hence 50.
    other.step();
    EXPECT_EQ((*sprite)["x"], 50);
}

TEST_F(Fixture, ErrorsEscapeTheUpdate) {
    auto failing = [](double f) -> double {
        // The first step reaches 0.25 and passes; the second reaches 0.5 and throws through the
        // clock to the caller.
        if (f > 0.3) throw std::runtime_error("bad easing");
        return f;
    };
    EaseAny::start(sprite, failing, 1, countFinish, 0, &clock)->add("x", 0, 100);
    clock.step();
    EXPECT_THROW(clock.step(), std::runtime_error);
    // The easer is evaluated before x is written, so the failed update leaves the earlier value.
    EXPECT_EQ((*sprite)["x"], 25);  // where it was
    EXPECT_EQ(finished, 0);
}

TEST_F(Fixture, ZeroDurationCompletesOnTheFirstUpdate) {
    EaseAny::start(sprite, Easers::linear, 0, countFinish, 0, &clock)->add("x", 0, 100);
    // Even with no duration the tween finishes on a clock step and not inside start or add. It
    // goes straight to the end value.
    clock.step();
    EXPECT_EQ((*sprite)["x"], 100);
    EXPECT_EQ(finished, 1);
}
