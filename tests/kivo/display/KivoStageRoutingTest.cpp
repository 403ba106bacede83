// Pointer routing as a table of scenarios. Scene: container C holding quad
// B (0,0)-(40,40) at the back and quad A (20,20)-(60,60) in front, on the
// 64x64 stage S. Each frame's actions run before the frame; each row lists
// the deliveries of that frame, filtered to the event types of interest.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kivo/display/KivoObjectContainer.h"
#include "runtime/Error.h"
#include "tests/kivo/StageFixture.h"

using namespace kivo;

namespace {

struct Scenario {
    const char* name;
    int touchPoints;                    // > 0: a touch device
    bool frontStopsClicks;              // A.stopClicks
    std::vector<const char*> types;     // the types logged
    std::vector<std::string> frames;    // actions: "t=N", "down x y", "up x y", "move x y", "leave";
                                        // a touch's finger after a colon: "down:2 x y" (else finger 0)
    std::vector<std::string> expected;  // deliveries per frame
};

// What CTest shows after the test's name: the scenario, not the bytes of the
// struct (which hold addresses and so changed the name on every build).
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string shortType(const std::string& t) { return t.substr(3); }  // "KTEDown" -> "Down"

class Routing : public kivotest::StageFixture, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override {}
};

TEST_P(Routing, Delivers) {
    const Scenario& s = GetParam();
    makeStage(s.touchPoints);
    auto c = std::make_shared<KivoObjectContainer>();
    stage->addChild(c);
    auto b = quad(0, 0, 40, 40, 0x0000FF, c.get());
    auto a = quad(20, 20, 40, 40, 0xFF0000, c.get());
    a->stopClicks = s.frontStopsClicks;
    std::string log;
    std::vector<runtime::EventListenerPtr> keep;
    std::pair<KivoObject*, const char*> named[] = {{a.get(), "A"}, {b.get(), "B"}, {c.get(), "C"}, {stage.get(), "S"}};
    for (auto [object, name] : named) {
        for (const char* type : s.types) {
            keep.push_back(runtime::makeListener([&log, name = std::string(name)](runtime::Event& e) {
                log += (log.empty() ? "" : " ") + name + "." + shortType(e.type());
            }));
            object->addEventListener(type, keep.back());
        }
    }
    runtime::Input& in = runtime::Input::get();
    const bool touch = s.touchPoints > 0;
    for (size_t f = 0; f < s.frames.size(); ++f) {
        std::istringstream actions(s.frames[f]);
        for (std::string word; actions >> word;) {
            if (word.rfind("t=", 0) == 0) {
                now = std::stoi(word.substr(2));
                continue;
            }
            if (word == "leave") {
                in.mouseLeave();
                continue;
            }
            int finger = 0;
            if (const auto colon = word.find(':'); colon != std::string::npos) {
                finger = std::stoi(word.substr(colon + 1));
                word.resize(colon);
            }
            double x = 0, y = 0;
            actions >> x >> y;
            if (word == "down") touch ? in.touchBegin(finger, x, y) : in.mouseDown(x, y);
            else if (word == "up") touch ? in.touchEnd(finger, x, y) : in.mouseUp(x, y);
            else if (word == "move") touch ? in.touchMove(finger, x, y) : in.mouseMove(x, y);
        }
        log.clear();
        frame();
        ASSERT_LT(f, s.expected.size());
        EXPECT_EQ(log, s.expected[f]) << s.name << ", frame " << f + 1;
    }
    if (in.buttonDown()) in.mouseUp(-1, -1);
}

const char* kPress[] = {TouchEvent::DOWN, TouchEvent::UP, TouchEvent::CLICK};
const char* kHover[] = {TouchEvent::OVER, TouchEvent::OUT};
const char* kAll[] = {TouchEvent::OVER,  TouchEvent::OUT,  TouchEvent::DOWN, TouchEvent::UP,
                      TouchEvent::CLICK, TouchEvent::MOVE, TouchEvent::DRAG};
std::vector<const char*> types(const char* const* begin, size_t n) { return {begin, begin + n}; }

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Routing,
    ::testing::Values(
        Scenario{"overlapping children: front first, container after its children, stage last",
                 0,
                 false,
                 types(kAll, 7),
                 {"move 30 30", "down 30 30"},
                 {"A.Over A.Move B.Over B.Move C.Over C.Move S.Over S.Move", "A.Down B.Down C.Down S.Down"}},
        Scenario{
            "stopClicks: only the front object hears it", 0, true, types(kAll, 7), {"down 30 30"}, {"A.Over A.Down"}},
        Scenario{"click within the time limit",
                 0,
                 false,
                 types(kPress, 3),
                 {"t=1000 down 50 50", "t=2999 up 50 50"},
                 {"A.Down C.Down S.Down", "A.Up A.Click C.Up C.Click S.Up S.Click"}},
        Scenario{"no click at exactly the time limit",
                 0,
                 false,
                 types(kPress, 3),
                 {"t=1000 down 50 50", "t=3000 up 50 50"},
                 {"A.Down C.Down S.Down", "A.Up C.Up S.Up"}},
        Scenario{"moving 41 and back cancels the click",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 5 5", "move 46 5", "move 5 5", "up 5 5"},
                 {"B.Down C.Down S.Down", "", "", "B.Up C.Up S.Up"}},
        Scenario{"moving exactly 40 keeps the click (B and C were left meanwhile)",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 5 5", "move 45 5", "up 5 5"},
                 {"B.Down C.Down S.Down", "", "B.Up C.Up S.Up S.Click"}},
        // Each record queues the frame's events: a quick tap or a synthetic
        // click (press and release together) is a whole click.
        Scenario{"press and release in one frame: DOWN, UP and CLICK in order",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 50 50 up 50 50"},
                 {"A.Down C.Down S.Down A.Up A.Click C.Up C.Click S.Up S.Click"}},
        Scenario{"two taps in one frame, each where it happened, entering once",
                 1,
                 false,
                 types(kAll, 7),
                 {"down 50 50 up 50 50 down 5 5 up 5 5"},
                 {"A.Over A.Down C.Over C.Down S.Over S.Down A.Up A.Click C.Up C.Click S.Up S.Click B.Over B.Down "
                  "C.Down S.Down B.Up B.Click C.Up C.Click S.Up S.Click"}},
        Scenario{"a release and the next press in one frame",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 50 50", "up 50 50 down 5 5", "up 5 5"},
                 {"A.Down C.Down S.Down", "A.Up A.Click C.Up C.Click S.Up S.Click B.Down C.Down S.Down",
                  "B.Up B.Click C.Up C.Click S.Up S.Click"}},
        Scenario{"release over another object: no click there",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 10 10", "up 50 50"},
                 {"B.Down C.Down S.Down", "A.Up C.Up C.Click S.Up S.Click"}},
        Scenario{"OUT at the end of the first frame not hit",
                 0,
                 false,
                 types(kHover, 2),
                 {"move 50 50", "move 50 51", "move 5 62"},
                 {"A.Over C.Over S.Over", "", "A.Out C.Out"}},
        Scenario{"leaving cancels the pending click",
                 0,
                 false,
                 types(kAll + 1, 4),
                 {"down 50 50", "move 50 61", "move 50 50", "up 50 50"},
                 {"A.Down C.Down S.Down", "A.Out C.Out", "", "A.Up C.Up S.Up S.Click"}},
        Scenario{"mouse at x = width is outside and deactivates the record",
                 0,
                 false,
                 types(kAll, 7),
                 {"move 10 10", "down 64 10", "move 64 10"},
                 {"B.Over B.Move C.Over C.Move S.Over S.Move", "B.Out C.Out S.Out", ""}},
        Scenario{"touch at x = width is inside",
                 1,
                 false,
                 types(kPress, 3),
                 {"down 64 10", "up 64 10"},
                 {"S.Down", "S.Up S.Click"}},
        Scenario{"a touch moving outside keeps the record as it was",
                 1,
                 false,
                 types(kAll, 7),
                 {"down 10 10", "move 70 10", "up 10 10"},
                 {"B.Over B.Down C.Over C.Down S.Over S.Down", "", "B.Up B.Click C.Up C.Click S.Up S.Click"}},
        // A press always ends: let go outside, it ends at the nearest edge
        // point, without a click, and the record rests.
        Scenario{"a touch lifted outside: UP at the edge, no click",
                 1,
                 false,
                 types(kAll, 7),
                 {"down 10 10", "up 70 10", ""},
                 {"B.Over B.Down C.Over C.Down S.Over S.Down", "S.Up B.Out C.Out", "S.Out"}},
        Scenario{"the mouse released outside: UP at the edge, no click",
                 0,
                 false,
                 types(kPress, 3),
                 {"down 10 10", "move 80 10", "up 80 10", "down 10 10"},
                 {"B.Down C.Down S.Down", "", "S.Up", "B.Down C.Down S.Down"}},
        Scenario{"the mouse leaving the window is a move outside",
                 0,
                 false,
                 types(kHover, 2),
                 {"move 10 10", "leave", "move 10 10"},
                 {"B.Over C.Over S.Over", "B.Out C.Out S.Out", "B.Over C.Over S.Over"}},
        Scenario{"one finger at a time: the first down, until it lifts",
                 1,
                 false,
                 types(kAll, 7),
                 {"down:1 10 10", "down:2 50 50 move:2 52 52 move:1 12 12", "up:2 50 50", "up:1 12 12", "down:2 50 50"},
                 {"B.Over B.Down C.Over C.Down S.Over S.Down", "B.Drag C.Drag S.Drag", "",
                  "B.Up B.Click C.Up C.Click S.Up S.Click", "A.Over A.Down C.Down S.Down B.Out"}},
        Scenario{"a touch record ends with its release",
                 1,
                 false,
                 types(kAll, 7),
                 {"down 10 10", "up 10 10", ""},
                 {"B.Over B.Down C.Over C.Down S.Over S.Down", "B.Up B.Click C.Up C.Click S.Up S.Click",
                  "B.Out C.Out S.Out"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace

// The stage with a log of the pointer events one object receives.
class KivoStageInput : public kivotest::StageFixture {
protected:
    void logPointerEventsOf(KivoObject& object) {
        for (const char* type :
             {TouchEvent::OVER, TouchEvent::OUT, TouchEvent::DOWN, TouchEvent::UP, TouchEvent::CLICK}) {
            keep_.push_back(runtime::makeListener([this](runtime::Event& e) { log_ += shortType(e.type()) + " "; }));
            object.addEventListener(type, keep_.back());
        }
    }
    // Runs `actions`, then a frame; gives what the object received in it, e.g. "Over Down ".
    template <class Actions>
    std::string step(Actions&& actions) {
        log_.clear();
        actions();
        frame();
        return log_;
    }

private:
    std::string log_;
    std::vector<runtime::EventListenerPtr> keep_;
};

TEST_F(KivoStageInput, InvisibleOrInertStageIgnoresInput) {
    int downs = 0;
    auto listener = runtime::makeListener([&](runtime::Event&) { ++downs; });
    stage->addEventListener(TouchEvent::DOWN, listener);
    stage->interactive = false;
    runtime::Input::get().mouseDown(10, 10);
    frame();
    stage->interactive = true;
    runtime::Input::get().mouseUp(10, 10);
    runtime::Input::get().mouseDown(10, 10);
    frame();
    runtime::Input::get().mouseUp(10, 10);
    EXPECT_EQ(downs, 1);
}

TEST_F(KivoStageInput, EventsCarryStageAndLocalPositions) {
    auto q = quad(20, 10, 30, 30, 0xFFFFFF);
    q->setScaleX(2);
    stage->draw();  // hit tests use the transform last drawn
    double localX = -1, stageX = -1;
    bool down = false;
    auto listener = runtime::makeListenerFor<TouchEvent>([&](TouchEvent& e) {
        localX = e.localX;
        stageX = e.stageX;
        down = e.down;
    });
    q->addEventListener(TouchEvent::DOWN, listener);
    runtime::Input::get().mouseDown(40, 15);
    frame();
    runtime::Input::get().mouseUp(40, 15);
    EXPECT_DOUBLE_EQ(stageX, 40);
    EXPECT_DOUBLE_EQ(localX, 10);
    EXPECT_TRUE(down);
}

TEST_F(KivoStageInput, MaxTouchesTakesTheDevicesCount) {
    runtime::Input::get().setMaxTouchPoints(5);
    EXPECT_EQ(stage->setMaxTouches(1), 5);
    runtime::Input::get().setMaxTouchPoints(0);
    EXPECT_EQ(stage->setMaxTouches(0), 1);
    EXPECT_EQ(stage->setMaxTouches(3), 3);
}

// On a touch device (a touch-screen laptop) the touches are followed and a
// real mouse still works; the pointer copy the system makes of a touch is
// not counted a second time.
TEST_F(KivoStageInput, OnATouchDeviceARealMouseWorksAndATouchCountsOnce) {
    makeStage(10);
    auto a = quad(20, 20, 20, 20, 0xFF0000);
    logPointerEventsOf(*a);
    runtime::Input& in = runtime::Input::get();
    // The pointer copy the system makes of a touch, then the touch, as they come.
    EXPECT_EQ(step([&] {
                  in.mouseMove(30, 30, true);
                  in.mouseDown(30, 30, true);
                  in.touchBegin(1, 30, 30);
              }),
              "Over Down ");
    EXPECT_EQ(step([&] {
                  in.mouseUp(30, 30, true);
                  in.touchEnd(1, 30, 30);
              }),
              "Up Click ");
    EXPECT_EQ(step([] {}), "Out ");  // the lifted finger leaves
    // The real mouse of the same machine.
    EXPECT_EQ(step([&] { in.mouseMove(30, 30); }), "Over ");
    EXPECT_EQ(step([&] { in.mouseDown(30, 30); }), "Down ");
    EXPECT_EQ(step([&] { in.mouseUp(30, 30); }), "Up Click ");
    EXPECT_EQ(step([&] { in.mouseMove(5, 5); }), "Out ");
}

// An object taken off the stage stays in the hovered sets until routing sends
// it OUT and clears its pending click; one destroyed meanwhile is skipped.
TEST_F(KivoStageInput, DetachedObjectsAreLeftByRoutingNotByDetaching) {
    auto a = quad(20, 20, 40, 40, 0xFF0000);
    logPointerEventsOf(*a);
    runtime::Input& in = runtime::Input::get();

    // Press, detach for a frame (its OUT is dropped, as any event to a
    // detached object), re-attach, release: no click.
    EXPECT_EQ(step([&] { in.mouseDown(30, 30); }), "Over Down ");
    EXPECT_EQ(step([&] { stage->removeChild(a.get()); }), "");
    EXPECT_EQ(step([&] {
                  stage->addChild(a);
                  in.mouseUp(30, 30);
              }),
              "Over Up ");

    // Brought to front inside its own DOWN listener: still hovered, one OVER, and the click completes.
    auto toFront = runtime::makeListener([&](runtime::Event&) {
        stage->removeChild(a.get());
        stage->addChild(a);
    });
    a->addEventListener(TouchEvent::DOWN, toFront);
    EXPECT_EQ(step([&] { in.mouseDown(30, 30); }), "Down ");
    EXPECT_EQ(step([&] { in.mouseMove(31, 31); }), "");
    EXPECT_EQ(step([&] { in.mouseUp(31, 31); }), "Up Click ");
    a->removeEventListener(TouchEvent::DOWN, toFront);

    // Detached and destroyed before routing: nothing is sent to it.
    stage->removeChild(a.get());
    a.reset();
    EXPECT_EQ(step([] {}), "");
}

// A listener that changes the number of pointer records during routing gets
// them once routing is over; the record being routed stays valid.
TEST_F(KivoStageInput, RecordCountChangedDuringRoutingTakesEffectAfterIt) {
    auto a = quad(0, 0, 40, 40, 0xFF0000);
    int downs = 0, ups = 0;
    auto onDown = runtime::makeListener([&](runtime::Event&) {
        ++downs;
        EXPECT_EQ(stage->setMaxTouches(4), 4);
    });
    auto onUp = runtime::makeListener([&](runtime::Event&) { ++ups; });
    a->addEventListener(TouchEvent::DOWN, onDown);
    a->addEventListener(TouchEvent::UP, onUp);
    runtime::Input::get().mouseDown(10, 10);
    frame();
    runtime::Input::get().mouseMove(11, 11);  // the fresh mouse record becomes active again
    runtime::Input::get().mouseUp(11, 11);
    frame();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

// A layer draws for one stage. Asking for another stage on it hands out the
// layer's context at once and makes no stage, so the first one keeps its
// place, its context and its input; once it is gone the layer is free again.
TEST_F(KivoStageInput, AStageOnATakenLayerIsNotMadeAndTheFirstKeepsItsInput) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    int calls = 0;
    KivoStage::ContextPtr handed;
    auto second = KivoStage::create(app, [&](const KivoStage::ContextPtr& c) {
        ++calls;
        handed = c;
    });
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed, stage->Context);
    EXPECT_EQ(KivoStage::Stages[0], stage.get());
    logPointerEventsOf(*stage);
    EXPECT_EQ(step([] { runtime::Input::get().mouseDown(10, 10); }), "Over Down ");
    EXPECT_EQ(step([] { runtime::Input::get().mouseUp(10, 10); }), "Up Click ");
    EXPECT_EQ(calls, 1);

    EXPECT_THROW(KivoStage::create(app, nullptr, std::nullopt, 0, false, 4), runtime::RangeError);

    handed.reset();
    stage.reset();
    EXPECT_EQ(KivoStage::Stages[0], nullptr);
    stage = KivoStage::create(app, [this](const auto& c) { ready = c; });
    ASSERT_NE(stage, nullptr);
    ready.reset();
    frame();
    EXPECT_TRUE(ready);
    EXPECT_EQ(KivoStage::Stages[0], stage.get());
}
