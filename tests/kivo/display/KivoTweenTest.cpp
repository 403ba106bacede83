// Engine objects are eased by the framework's tweens like any other object.
#include <gtest/gtest.h>

#include "kivo/display/KivoQuad.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"
#include "tests/kivo/StageFixture.h"

using namespace kivo;

namespace {

// Steps tweens by a fixed 0.25 s.
class QuarterSecondClock : public qob::TweenClock {
public:
    void listenSteps(const StepListenerPtr& l) override { listeners.push_back(l); }
    void stopListenSteps(const StepListenerPtr& l) override { std::erase(listeners, l); }
    void step() {
        auto pass = listeners;
        for (auto& l : pass) (*l)(0.25);
    }
    std::vector<StepListenerPtr> listeners;
};

class KivoTween : public kivotest::StageFixture {};

TEST_F(KivoTween, PropertiesEaseByNameUntilTheObjectLeavesOrIsCleared) {
    QuarterSecondClock clock;
    auto q = quad(0, 0, 10, 10, 0xFFFFFF);
    qob::EaseAny::start(q, qob::Easers::linear, 1.0, nullptr, 0, &clock)->add("x", 0, 40)->add("alpha", 1, 0);
    clock.step();
    clock.step();
    EXPECT_DOUBLE_EQ(q->x(), 20);
    EXPECT_DOUBLE_EQ(q->alpha, 0.5);

    // "ClearEasers" sent to the object stops its tweens.
    q->clearEasers();
    clock.step();
    EXPECT_DOUBLE_EQ(q->x(), 20);
    EXPECT_TRUE(clock.listeners.empty());

    // A tween whose target has left the stage stops at its next update.
    qob::EaseAny::start(q, qob::Easers::linear, 1.0, nullptr, 0, &clock)->add("y", 0, 40);
    stage->removeChild(q.get());
    clock.step();
    EXPECT_DOUBLE_EQ(q->y(), 0);
    EXPECT_TRUE(clock.listeners.empty());

    // Names that are not numeric display properties are refused.
    double v = 0;
    EXPECT_FALSE(q->getNumericProperty("visible", v));
    EXPECT_TRUE(q->setNumericProperty("tint", 0x808080));
    EXPECT_EQ(q->tint(), 0x808080u);
}

}  // namespace
