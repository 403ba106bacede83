/*
 * Drives a game clock by hand and compares what ran with when it was due. The fixture puts its own
 * time source and frame rate into the shared application, so an update has a known game step and a
 * known real gap. Tests register timed callbacks, next-frame callbacks and frame listeners, step
 * the clock, then check the recorded calls, often from callbacks that reschedule, cancel, throw or
 * change the set being walked. The closing tests let the application's frames drive a clock, and
 * cover the singleton and event copies.
 */
#include "qob/Time.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/NativeApp.h"
#include "tests/support/TestSupport.h"

using qob::Callback;
using qob::makeCallback;
using qob::makeFrameListener;
using qob::Time;
using qob::TimeEvent;

namespace {

// A clock at 4 frames per second (a step of exactly 0.25 s) on a millisecond
// clock the test sets by hand.
class TimeTest : public ::testing::Test {
protected:
    // The rate and time source are in place before the clock is built, so anything it reads at
    // construction is already the test's. rate() is called here because a base constructor would
    // not reach a derived fixture's override.
    void SetUp() override {
        app.setFrameRate(rate());
        app.setTimeSource([this] { return nowMs; });
        clock = std::make_unique<Time>();
    }
    void TearDown() override {
        clock.reset();
        // The source lambda captures this fixture while the application is shared between tests,
        // so it has to be replaced before the fixture is destroyed.
        app.setTimeSource(nullptr);
        app.setFrameRate(60);
    }
    virtual double rate() const { return 4; }
    // Real time moves before the update, and 250 ms equals one game step at 4 frames per second,
    // so both deltas come out as 0.25. At another rate the two would differ.
    void updates(int n) {
        for (int i = 0; i < n; ++i) {
            nowMs += 250;
            clock->frameUpdate();
        }
    }
    runtime::NativeApp& app = runtime::NativeApp::get();
    int nowMs = 0;
    // Held by pointer so that a test can swap in a fresh clock between cases.
    std::unique_ptr<Time> clock;
    testsupport::DebugCapture capture;
};

// A step of 1/60 s, about 0.0167, is longer than the 0.01 s delay tested with it, which makes
// several calls fall due in one update.
class Time60Test : public TimeTest {
    double rate() const override { return 60; }
};

}  // namespace

TEST_F(TimeTest, UpdateRunsItsPartsInOrder) {
    std::vector<std::string> order;
    clock->callAfter(makeCallback([&] { order.push_back("timed"); }), 0);
    clock->callInNextFrame(makeCallback([&] { order.push_back("next"); }));
    auto frame = makeFrameListener([&](TimeEvent& e) {
        order.push_back("listener");
        EXPECT_DOUBLE_EQ(e.UpdateDelta, 0.25);
    });
    clock->frameListen(frame);
    auto onEvent = runtime::makeListener([&](runtime::Event& e) {
        order.push_back("event");
        EXPECT_EQ(e.type(), "TimeQOBEvent");
        EXPECT_DOUBLE_EQ(static_cast<TimeEvent&>(e).UpdateRealDelta, 0.25);
    });
    clock->addEventListener(TimeEvent::UPDATE, onEvent);
    EXPECT_TRUE(clock->hasEventListener(TimeEvent::UPDATE));
    updates(1);
    // Registration went timed, next, listener, event, so this order comes from the phases of the
    // update and not from who registered first.
    EXPECT_EQ(order, (std::vector<std::string>{"next", "event", "listener", "timed"}));
    EXPECT_DOUBLE_EQ(clock->getCurrTime(), 0.25);
    // One update over 0.25 real seconds gives 1 / 0.25 = 4.
    EXPECT_DOUBLE_EQ(clock->RealFPS, 4);
}

TEST_F(TimeTest, CallAfterReplacesCancelsAndOrdersTies) {
    std::vector<std::string> calls;
    auto f = makeCallback([&] { calls.push_back("f@" + std::to_string(clock->CurrTime)); });
    clock->callAfter(f, 1);
    // Scheduling the same callback again replaces its pending call, so f runs at 2.0 and not at
    // 1.0 as well.
    clock->callAfter(f, 2);
    auto g = makeCallback([&] { calls.push_back("g"); });
    auto h = makeCallback([&] { calls.push_back("h"); });
    // g and h fall due together at 0.5, and the one scheduled last, h, is expected to run first.
    clock->callAfter(g, 0.5);
    clock->callAfter(h, 0.5);
    auto cancelled = makeCallback([&] { calls.push_back("cancelled"); });
    clock->callAfter(cancelled, 0.25);
    // A negative delay withdraws the pending call that was due at 0.25.
    clock->callAfter(cancelled, -1);
    clock->cancelCall(makeCallback([] {}));  // unknown: nothing happens
    // Twelve steps reach 3.0 s, past each due time above, so a call left over from the replacement
    // or the cancellation would show up in the list.
    updates(12);
    EXPECT_EQ(calls, (std::vector<std::string>{"h", "g", "f@" + std::to_string(2.0)}));
}

TEST_F(TimeTest, RepeatCounts) {
    struct Case {
        // A positive value is the total number of calls; 0 and -1 both repeat without end, which
        // in 3.0 s at 0.5 s apart gives six.
        int32_t repeat;
        std::vector<double> expected;
    } cases[] = {
        {3, {0.5, 1.0, 1.5}},
        {0, {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}},
        {-1, {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}},
        {1, {0.5}},
    };
    for (const auto& c : cases) {
        // A new clock restarts game time at zero and drops the previous case's callback, which
        // refers to that iteration's vector.
        clock = std::make_unique<Time>();
        std::vector<double> at;
        auto f = makeCallback([&] { at.push_back(clock->CurrTime); });
        clock->callAfter(f, 0.5, c.repeat);
        updates(12);
        // The doubles can be compared exactly because multiples of 0.25 have exact binary forms.
        EXPECT_EQ(at, c.expected) << "repeat " << c.repeat;
    }
}

TEST_F(Time60Test, ShortDelaysCatchUpWithinAnUpdate) {
    int calls = 0;
    std::vector<int> perUpdate;
    auto f = makeCallback([&] { ++calls; });
    clock->callAfter(f, 0.01, 0);
    for (int i = 0; i < 60; ++i) {
        int before = calls;
        // nowMs stays put here: game time advances by the fixed step of the frame rate, not by
        // measured time.
        clock->frameUpdate();
        perUpdate.push_back(calls - before);
    }
    // A step holds 0.01667 / 0.01 = 1.67 delays, so an update makes one or two calls, and 60
    // updates cover 1 s or about 100 calls. The tolerance of 1 allows for rounding at the last due
    // time.
    for (int n : perUpdate) EXPECT_TRUE(n == 1 || n == 2) << n;
    EXPECT_NEAR(calls, 100, 1);
}

TEST_F(TimeTest, SelfRearmingAndSelfCancelling) {
    std::vector<double> rearmed;
    Callback again;
    again = makeCallback([&] {
        rearmed.push_back(clock->CurrTime);
        // The running callback schedules itself from inside its own call, so the new entry must
        // survive the clean-up of the one being executed. The runs fall at 1, 2 and 3.
        clock->callAfter(again, 1);
    });
    clock->callAfter(again, 1);

    int repeats = 0;
    Callback stopper;
    stopper = makeCallback([&] {
        // Cancelling from within an endless repeat has to stop it at once; without that, twelve
        // updates would count to 12.
        if (++repeats == 2) clock->cancelCall(stopper);
    });
    clock->callAfter(stopper, 0.25, 0);
    updates(12);
    EXPECT_EQ(rearmed, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(repeats, 2);
    again.reset();
    clock->CallbackLookup.clear();  // break the self-reference for the leak checker
}

TEST_F(TimeTest, FailuresAreLoggedAndContained) {
    int listenerCalls = 0, otherCalls = 0, timedCalls = 0;
    auto failing = makeFrameListener([&](TimeEvent&) {
        if (++listenerCalls == 3) throw std::runtime_error("third");
    });
    clock->frameListen(failing);
    clock->frameListen(failing);  // one membership
    clock->frameListen(makeFrameListener([&](TimeEvent&) { ++otherCalls; }));
    clock->callInNextFrame(makeCallback([] { throw std::runtime_error("next"); }));
    auto nextOk = makeCallback([&] { ++timedCalls; });
    clock->callInNextFrame(nextOk);
    clock->callAfter(makeCallback([] { throw std::runtime_error("timed"); }), 0.25);
    clock->callAfter(nextOk, 0.25);
    updates(6);
    // The throw in the third update ends this listener's membership. Had it stayed, six updates
    // would have counted to 6.
    EXPECT_EQ(listenerCalls, 3);
    EXPECT_EQ(otherCalls, 6);
    // nextOk ran once from the next-frame queue and once as a timed call, in both cases next to a
    // callback that threw.
    EXPECT_EQ(timedCalls, 2);
    int listenerErrors = 0;
    for (const auto& line : capture.lines()) {
        // A search with rfind limited to position 0 can match just at the start, which makes it a
        // prefix test.
        if (line.rfind("Error in frame listener: ", 0) == 0) ++listenerErrors;
    }
    EXPECT_EQ(listenerErrors, 1);
    EXPECT_TRUE(capture.contains("Error in next frame callback: \nCaused by: next"));
    EXPECT_TRUE(capture.contains("Exception in callback: \nCaused by: timed"));
}

TEST_F(TimeTest, ListenersMayChangeTheSetWhileItIsWalked) {
    std::vector<std::string> calls;
    qob::FrameListener b = makeFrameListener([&](TimeEvent&) { calls.push_back("b"); });
    qob::FrameListener c = makeFrameListener([&](TimeEvent&) { calls.push_back("c"); });
    qob::FrameListener a = makeFrameListener([&](TimeEvent&) {
        calls.push_back("a");
        clock->stopFrameListen(b);
        clock->frameListen(c);
    });
    clock->frameListen(a);
    clock->frameListen(b);
    updates(1);
    // b was removed before its turn came, and c, added in the middle of the walk, waits for the
    // following update.
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    calls.clear();
    updates(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(TimeTest, NextFrameCallbacksQueuedDuringTheStepWaitAFrame) {
    int calls = 0;
    Callback requeue;
    requeue = makeCallback([&] {
        ++calls;
        clock->callInNextFrame(requeue);
    });
    clock->callInNextFrame(requeue);
    auto twice = makeCallback([&] { ++calls; });
    clock->callInNextFrame(twice);
    clock->callInNextFrame(twice);
    updates(1);
    // One call of requeue plus two of twice: unlike frame listeners, a next-frame callback queued
    // two times runs two times. If requeue's new entry were taken in the same step, the step would
    // never end.
    EXPECT_EQ(calls, 3);
    updates(3);
    EXPECT_EQ(calls, 6);
    // Each run of requeue queues it again, so an entry that refers to this test's locals is still
    // waiting.
    clock->NextFrameCallbacks.clear();
}

TEST_F(TimeTest, PauseFreezesGameTimeButMeasuresRealTime) {
    int listened = 0;
    clock->frameListen(makeFrameListener([&](TimeEvent&) { ++listened; }));
    int timed = 0;
    clock->callAfter(makeCallback([&] { ++timed; }), 0.25);
    clock->pause();
    updates(40);  // 10 real seconds
    EXPECT_EQ(clock->CurrTime, 0);
    EXPECT_EQ(listened, 0);
    EXPECT_EQ(timed, 0);
    clock->unpause();
    updates(1);
    // The paused seconds are not made up afterwards: one update moves game time by a single step,
    // which is also when the 0.25 s callback falls due.
    EXPECT_DOUBLE_EQ(clock->CurrTime, 0.25);
    EXPECT_EQ(listened, 1);
    EXPECT_EQ(timed, 1);

    // Ten real seconds without updates while paused: the next update after
    // unpausing advances one step and reports the whole gap.
    clock->pause();
    nowMs += 10000;
    clock->unpause();
    clock->frameUpdate();
    EXPECT_DOUBLE_EQ(clock->CurrTime, 0.5);
    // The real delta is measured from the last update and not from unpause(), so it is 10000 ms /
    // 1000 = 10 while game time moved 0.25.
    EXPECT_NEAR(clock->CachedTimeEvent.UpdateRealDelta, 10, 1e-9);
}

TEST_F(TimeTest, ZeroDelayRepeats) {
    // Without end: once per update. A finite count: all of it in one update.
    int endless = 0, finite = 0;
    auto f = makeCallback([&] { ++endless; });
    auto g = makeCallback([&] { ++finite; });
    // An endless call with no delay would stay due forever if it were caught up within the update,
    // so it gets one run per update: 1 at first, 3 after two more.
    clock->callAfter(f, 0, 0);
    clock->callAfter(g, 0, 4);
    updates(1);
    EXPECT_EQ(endless, 1);
    EXPECT_EQ(finite, 4);
    updates(2);
    EXPECT_EQ(endless, 3);
    EXPECT_EQ(finite, 4);
}

TEST_F(TimeTest, SelfUpdatingClockFollowsTheFrameEvent) {
    // Passing true ties this clock to the application's frame event, so no frameUpdate() call is
    // needed; two frames at 4 per second give 0.5.
    Time own(true);
    app.runFrame();
    app.runFrame();
    EXPECT_DOUBLE_EQ(own.CurrTime, 0.5);
    // After cleanup() the clock no longer follows the frame event, so the third frame leaves its
    // time at 0.5.
    own.cleanup();
    app.runFrame();
    EXPECT_DOUBLE_EQ(own.CurrTime, 0.5);
}

TEST(TimeSingleton, InitMakesTheDefaultTweenClock) {
    Time::init();
    ASSERT_NE(Time::Singleton, nullptr);
    EXPECT_EQ(qob::TweenClock::Default, Time::Singleton);
    Time* first = Time::Singleton;
    Time::init();
    // A second init() installs a new clock and moves the tween default along with it. The old
    // pointer is compared but not dereferenced, since nothing here keeps that clock alive.
    EXPECT_NE(Time::Singleton, first);
    EXPECT_EQ(qob::TweenClock::Default, Time::Singleton);
}

TEST(TimeEventTest, CopiesAndTextForm) {
    TimeEvent e(TimeEvent::UPDATE, 0.5, 0.7);
    auto copy = e.clone();
    // clone() hands back a base event, and the cast shows that the copy kept its derived type and
    // so both deltas.
    auto* t = dynamic_cast<TimeEvent*>(copy.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type(), "TimeQOBEvent");
    EXPECT_EQ(t->UpdateDelta, 0.5);
    EXPECT_EQ(t->UpdateRealDelta, 0.7);
    EXPECT_EQ(e.toString(), "TimeEvent TimeQOBEvent");
}
