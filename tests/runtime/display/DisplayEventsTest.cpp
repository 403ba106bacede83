// Event phases through the tree, pointer routing (over/out, roll, click),
// focus and key routing, hit tests and container misuse.

#include <gtest/gtest.h>

#include "runtime/Error.h"
#include "runtime/display/FocusEvent.h"
#include "runtime/display/Shape.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"

using namespace runtime;

namespace {

// stage > outer (sprite) > inner (sprite) > box (shape 10..30)
struct Tree {
    // Members are destroyed in reverse order, so the listeners and the display objects' own
    // references go first and the stage goes last.
    Stage stage;
    std::shared_ptr<Sprite> outer = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> inner = std::make_shared<Sprite>();
    std::shared_ptr<Shape> box = std::make_shared<Shape>();
    std::vector<std::string> log;
    // Shares ownership of the listeners, so each one lives as long as the tree whatever the
    // registration itself holds.
    std::vector<EventListenerPtr> keep;

    // Builds the chain from the top down. Only the box has graphics, so every hit in these tests
    // comes from its 10..30 square, while the two sprites are bare containers.
    Tree() {
        outer->setName("outer");
        inner->setName("inner");
        box->graphics().beginFill(0xFF0000);
        box->graphics().drawRect(10, 10, 20, 20);
        stage.addChild(outer);
        outer->addChild(inner);
        inner->addChild(box);
    }
    // The label is logged before extra runs, so a listener that stops the event still leaves its
    // trace. The lambda captures this, so a Tree must stay at the same address while its listeners
    // can fire.
    void listen(DisplayObject& o, const std::string& label, const std::string& type, bool capture,
                std::function<void(Event&)> extra = nullptr) {
        auto l = makeListener([this, label, extra](Event& e) {
            log.push_back(label);
            if (extra) extra(e);
        });
        keep.push_back(l);
        o.addEventListener(type, l, capture);
    }
    // Goes through the stage instead of dispatching on an object, so the stage has to find the
    // target from the coordinates itself.
    void mouse(const char* type, double x, double y) {
        MouseEvent e(type, false, x, y);
        stage.handleMouse(e);
    }
};

}  // namespace

TEST(DisplayEvents, PhasesAndStopping) {
    struct Scenario {
        const char* name;
        // Left null in the "full path" case, which is why the loop tests it before calling.
        std::function<void(Tree&)> stopper;  // registers a stopping listener
        std::vector<std::string> expected;
    };
    // Returns a function that registers a listener on outer (capture phase) or inner (target
    // phase). It copies the pointer where, not the text, which is enough because the callers pass
    // string literals.
    auto stopAt = [](const char* where, bool immediate) {
        return [=](Tree& t) {
            DisplayObject& o = std::string(where) == "outer" ? static_cast<DisplayObject&>(*t.outer) : *t.inner;
            auto l =
                makeListener([immediate](Event& e) { immediate ? e.stopImmediatePropagation() : e.stopPropagation(); });
            t.keep.push_back(l);
            // Priority 1 beats the loggers' default priority. If the stopper ran after the logger
            // on the same object, an immediate stop would no longer suppress that logger and the
            // two kinds of stop would give the same log.
            o.addEventListener("ping", l, std::string(where) == "outer", 1);  // runs before the logger
        };
    };
    // At the same object the two stops differ by exactly one label. A plain stop at outer still
    // lets the other listener there run, so "outer capture" is logged; an immediate stop silences
    // it too, leaving only "stage capture".
    std::vector<Scenario> scenarios = {
        {"full path", nullptr, {"stage capture", "outer capture", "inner target", "outer bubble", "stage bubble"}},
        {"stop in capture at outer", stopAt("outer", false), {"stage capture", "outer capture"}},
        {"stop immediately in capture at outer", stopAt("outer", true), {"stage capture"}},
        {"stop at target", stopAt("inner", false), {"stage capture", "outer capture", "inner target"}},
        {"stop immediately at target", stopAt("inner", true), {"stage capture", "outer capture"}},
    };
    for (auto& s : scenarios) {
        // A fresh tree for each scenario keeps the log and the stopping listener of one case out
        // of the next.
        Tree t;
        if (s.stopper) s.stopper(t);
        t.listen(t.stage, "stage capture", "ping", true);
        t.listen(*t.outer, "outer capture", "ping", true);
        t.listen(*t.inner, "inner target", "ping", false);
        t.listen(*t.outer, "outer bubble", "ping", false);
        t.listen(t.stage, "stage bubble", "ping", false);
        Event e("ping", true);
        // Dispatched directly on inner, so no pointer routing or hit test is involved and the path
        // is fixed by the parent chain alone.
        t.inner->dispatchEvent(e);
        EXPECT_EQ(t.log, s.expected) << s.name;
    }
}

TEST(DisplayEvents, PointerRoutingOverOutRollAndClick) {
    Tree t;
    // Both containers listen outside the capture phase, so the order of the labels shows how each
    // event travels. MOUSE_UP and MOUSE_MOVE are left out and so never appear in the log.
    for (const char* type : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT,
                             MouseEvent::MOUSE_DOWN, MouseEvent::CLICK}) {
        t.listen(*t.inner, std::string("inner ") + type, type, false);
        t.listen(*t.outer, std::string("outer ") + type, type, false);
    }
    // The two kinds of event arrive in opposite orders. mouseOver goes to inner and bubbles to
    // outer, whereas rollOver is sent to each container entered, the outermost first.
    t.mouse(MouseEvent::MOUSE_MOVE, 15, 15);  // onto the box: inner is the target
    EXPECT_EQ(t.log,
              (std::vector<std::string>{"inner mouseOver", "outer mouseOver", "outer rollOver", "inner rollOver"}));
    t.log.clear();
    t.mouse(MouseEvent::MOUSE_DOWN, 15, 15);
    // The release is one pixel away from the press but on the same target, so it still makes a
    // click.
    t.mouse(MouseEvent::MOUSE_UP, 16, 16);
    EXPECT_EQ(t.log, (std::vector<std::string>{"inner mouseDown", "outer mouseDown", "inner click", "outer click"}));
    t.log.clear();
    // Leaving reports rollOut from the innermost container outwards, the reverse of the order used
    // on entering.
    t.mouse(MouseEvent::MOUSE_MOVE, 50, 50);  // off the box: the stage is the target
    EXPECT_EQ(t.log, (std::vector<std::string>{"inner mouseOut", "outer mouseOut", "inner rollOut", "outer rollOut"}));
    t.log.clear();
    // Pressed on the box and released elsewhere: no click.
    t.mouse(MouseEvent::MOUSE_DOWN, 15, 15);
    t.mouse(MouseEvent::MOUSE_UP, 50, 50);
    // Counts one label instead of comparing the whole log, because the press on the box leaves its
    // own entries there.
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "inner click"), 0);
    // mouseChildren off makes the container the target.
    t.outer->setMouseChildren(false);
    DisplayObject* target = nullptr;
    // Runs at the stage once the event has bubbled up, where target() still names the object that
    // was hit. The cast relies on that target being a display object.
    auto l = makeListener([&](Event& e) { target = static_cast<DisplayObject*>(e.target()); });
    t.stage.addEventListener(MouseEvent::MOUSE_DOWN, l);
    t.mouse(MouseEvent::MOUSE_DOWN, 15, 15);
    EXPECT_EQ(target, t.outer.get());
}

TEST(DisplayEvents, HitTestsAndObjectsUnderPoint) {
    Tree t;
    // From here a stage x is 100 + 2 * local x, so the box's 10..30 covers 120..160 on the stage.
    // The y axis is unchanged.
    t.outer->setX(100);
    t.outer->setScaleX(2);
    EXPECT_TRUE(t.box->hitTestPoint(125, 15, true));   // local (12.5, 15)
    EXPECT_FALSE(t.box->hitTestPoint(115, 15, true));  // local 7.5: left of the box
    // 100 + 2 * 10 = 120, and the way back is (120 - 100) / 2 = 10. These values are exact in
    // floating point, so plain equality will do.
    Point g = t.box->localToGlobal({10, 10});
    EXPECT_EQ(g.x, 120);
    EXPECT_EQ(t.box->globalToLocal(g).x, 10);
    // Bounds are expressed in the space of the object passed in. For the stage the width is 20 * 2
    // = 40; for inner, which lies below the scaled sprite, the box keeps its own x of 10.
    Rectangle b = t.box->getBounds(&t.stage);
    EXPECT_EQ(b.x, 120);
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(t.box->getBounds(t.inner.get()).x, 10);
    auto under = t.stage.getObjectsUnderPoint({125, 15});
    // Both sprites contain the point through the box but draw nothing themselves, so only the box
    // is listed. The assertion also guards the under[0] that follows.
    ASSERT_EQ(under.size(), 1u);
    EXPECT_EQ(under[0], t.box.get());
    EXPECT_TRUE(t.stage.getObjectsUnderPoint({0, 0}).empty());
    t.box->setVisible(false);
    EXPECT_TRUE(t.stage.getObjectsUnderPoint({125, 15}).empty());
}

TEST(DisplayEvents, ContainerMisuseRaisesClearErrors) {
    Tree t;
    auto stray = std::make_shared<Shape>();
    EXPECT_THROW(t.inner->addChild(nullptr), ArgumentError);
    // Accepting this would make the tree a cycle, with outer inside its own descendant.
    EXPECT_THROW(t.inner->addChild(t.outer), ArgumentError);  // its own ancestor
    // Inner has a single child, so index 5 is past the end. The failed call must leave stray
    // without a parent, since the next line expects it not to be a child.
    EXPECT_THROW(t.inner->addChildAt(stray, 5), RangeError);
    EXPECT_THROW(t.inner->removeChild(*stray), ArgumentError);
    EXPECT_THROW(t.inner->getChildAt(-1), RangeError);
    // Looking up an unknown name is not an error, unlike a bad index: it returns null.
    EXPECT_EQ(t.inner->getChildByName("nope"), nullptr);
    // Moving a child to another parent detaches it first.
    t.outer->addChild(t.box);
    EXPECT_EQ(t.inner->numChildren(), 0);
    EXPECT_EQ(t.box->parent(), t.outer.get());
    int removedFromStage = 0;
    auto l = makeListener([&](Event&) { ++removedFromStage; });
    t.box->addEventListener(DisplayObject::REMOVED_FROM_STAGE, l);
    // Only outer is removed by name, yet the box inside it must be told as well, exactly once. The
    // tree's shared pointers keep both objects alive for the checks.
    t.stage.removeChild(*t.outer);
    EXPECT_EQ(removedFromStage, 1);
    EXPECT_EQ(t.box->stage(), nullptr);
}

TEST(DisplayEvents, FocusAndKeyRouting) {
    Tree t;
    auto field = std::make_shared<TextField>();
    field->setType(TextFieldType::INPUT);
    field->setBoxWidth(100);
    field->setBoxHeight(20);
    // Places the field at y 200..220, well clear of the box at 10..30, so the press at (10, 205)
    // can only land on the field.
    field->setY(200);
    t.inner->addChild(field);
    t.listen(*field, "field focusIn", FocusEvent::FOCUS_IN, false);
    t.listen(*field, "field focusOut", FocusEvent::FOCUS_OUT, false);
    // A key press stopped by a listener on the field never reaches the containers,
    // yet the field still types it.
    t.listen(*field, "field key", KeyboardEvent::KEY_DOWN, false, [](Event& e) { e.stopImmediatePropagation(); });
    t.listen(*t.outer, "outer key", KeyboardEvent::KEY_DOWN, false);
    t.listen(t.stage, "stage key", KeyboardEvent::KEY_DOWN, false);

    // One event object is sent twice, first with no focus and then with the field focused, so a
    // stop or target left from one dispatch must not affect another.
    KeyboardEvent k(KeyboardEvent::KEY_DOWN, 'x', 88);
    t.stage.handleKey(k);  // no focus: the stage gets it
    EXPECT_EQ(t.log, (std::vector<std::string>{"stage key"}));
    t.log.clear();
    t.mouse(MouseEvent::MOUSE_DOWN, 10, 205);  // pressing the input field focuses it
    EXPECT_EQ(t.stage.focus(), field.get());
    t.stage.handleKey(k);
    // The log was cleared before the press, so it holds the focusIn from the press and then the
    // key. Neither container label follows.
    EXPECT_EQ(t.log, (std::vector<std::string>{"field focusIn", "field key"}));
    EXPECT_EQ(field->text(), "x");
    t.log.clear();
    t.stage.setFocus(nullptr);
    EXPECT_EQ(t.log, (std::vector<std::string>{"field focusOut"}));
    // Removing the focused object clears the focus.
    t.stage.setFocus(field.get());
    // The listeners' log is not checked here; what matters is that the stage does not keep
    // pointing at an object outside its tree.
    t.inner->removeChild(*field);
    EXPECT_EQ(t.stage.focus(), nullptr);
}

TEST(DisplayEvents, SimpleButtonSwitchesStatesAndHitsByItsHitArea) {
    Stage stage;
    // The four squares differ only in colour and cover the same 0..20 area, so the pointer results
    // do not depend on which state is showing.
    auto square = [](uint32_t colour) {
        auto s = std::make_shared<Shape>();
        s->graphics().beginFill(colour);
        s->graphics().drawRect(0, 0, 20, 20);
        return s;
    };
    auto button = std::make_shared<SimpleButton>(square(1), square(2), square(3), square(4));
    stage.addChild(button);
    auto move = [&](const char* type, double x) {
        MouseEvent e(type, false, x, 5);
        // Compared as std::string because comparing two char pointers would compare addresses.
        e.buttonDown = std::string(type) == MouseEvent::MOUSE_DOWN;
        stage.handleMouse(e);
    };
    EXPECT_EQ(button->state(), SimpleButton::State::UP);
    move(MouseEvent::MOUSE_MOVE, 5);
    EXPECT_EQ(button->state(), SimpleButton::State::OVER);
    move(MouseEvent::MOUSE_DOWN, 5);
    EXPECT_EQ(button->state(), SimpleButton::State::DOWN);
    // Releasing over the button returns it to OVER, not UP, because the pointer is still inside.
    // It takes the move to x 50, outside 0..20, to bring back UP.
    move(MouseEvent::MOUSE_UP, 5);
    EXPECT_EQ(button->state(), SimpleButton::State::OVER);
    move(MouseEvent::MOUSE_MOVE, 50);
    EXPECT_EQ(button->state(), SimpleButton::State::UP);
    button->setHitTestState(nullptr);  // no hit area: the pointer never counts
    // The same point gave OVER earlier, so the missing hit area is the only difference.
    move(MouseEvent::MOUSE_MOVE, 5);
    EXPECT_EQ(button->state(), SimpleButton::State::UP);
}

TEST(DisplayEvents, CleanTreeIsNotRedrawn) {
    Tree t;
    EXPECT_TRUE(t.stage.renderIfDirty());
    // Nothing has changed since the first call, so there is nothing to draw and the result is
    // false.
    EXPECT_FALSE(t.stage.renderIfDirty());
    EXPECT_EQ(t.stage.frame().getPixel32(15, 15), 0xFFFF0000u);
    // Moves the box to 110..130 on the stage. The pixel at 15 must then read 0, which shows that
    // the old position is erased and not just painted elsewhere.
    t.box->setX(100);
    EXPECT_TRUE(t.stage.renderIfDirty());
    EXPECT_EQ(t.stage.frame().getPixel32(15, 15), 0u);
    EXPECT_EQ(t.stage.frame().getPixel32(115, 15), 0xFFFF0000u);
}
