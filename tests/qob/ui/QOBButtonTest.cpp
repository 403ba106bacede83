// Button timing (instant clicks, repeats while held), the click listener,
// sizing from content and image buttons.

#include "tests/qob/ui/UiFixture.h"

#include "qob/graphic/DisplayValue.h"
#include "qob/ui/QOBButton.h"
#include "qob/ui/QOBStaticText.h"
#include "qob/ui/UIEvent.h"
#include "runtime/display/Shape.h"

using namespace qob;

namespace {

class QOBButtonTest : public uitest::UiFixture {
protected:
    std::shared_ptr<QOBButton> button;
    // Kept relative to the press, so expected values do not depend on where the fixture's clock
    // stands.
    std::vector<int> repeats;  // ms since the press
    int instants = 0;
    int listenerCalls = 0;
    int pressedAt = 0;
    runtime::EventListenerPtr onRepeat, onInstant;

    // Puts a new button at 50, 50 and replaces the members that own the previous one and its
    // listeners. The counters are not reset here.
    void make(bool repeating) {
        button = std::make_shared<QOBButton>(100, 40, std::string("Press"));
        button->setX(50);
        button->setY(50);
        button->SendRepeatEvents = repeating;
        button->ClickListener = [this](const Value*) { ++listenerCalls; };
        onRepeat = runtime::makeListener([this](runtime::Event&) { repeats.push_back(nowMs - pressedAt); });
        onInstant = runtime::makeListener([this](runtime::Event&) { ++instants; });
        button->addEventListener(UIEvent::CLICK_REPEAT, onRepeat);
        button->addEventListener(UIEvent::CLICK_INSTANT, onInstant);
        stage.addChild(button);
    }
    void pressButton() {
        // Read before the press, so that a repeat after 500 ms is recorded as 500.
        pressedAt = nowMs;
        // The middle of the button: 50 + 100 / 2 across and 50 + 40 / 2 down.
        press(100, 70);
    }
};

}  // namespace

TEST_F(QOBButtonTest, InstantClickOnlyWithinTheTimeAndWithoutMovement) {
    struct Case {
        const char* name;
        int holdMs;
        bool moveBetween;
        int instants;
    };
    // The limit is inclusive: a hold of 500 ms still counts as instant, 600 ms does not.
    const Case cases[] = {
        {"quick", 100, false, 1},
        {"at the limit", 500, false, 1},
        {"slow", 600, false, 0},
        {"moved", 100, true, 0},
    };
    for (const auto& c : cases) {
        make(false);
        instants = listenerCalls = 0;
        pressButton();
        // One pixel is enough to lose the instant click.
        if (c.moveBetween) moveTo(101, 70, true);
        advance(c.holdMs);
        // Released one pixel beside the press in every case. "quick" still counts, so it is the
        // move in between that matters, not the place of the release.
        release(101, 70);
        EXPECT_EQ(instants, c.instants) << c.name;
        EXPECT_EQ(listenerCalls, 1) << c.name << ": the listener hears every click";
        // Takes the old button away, so the next case's button is the only one under the pointer.
        stage.removeChildren();
    }
}

TEST_F(QOBButtonTest, HeldButtonRepeatsAfterTheDelayThenAtTheRate) {
    make(true);
    pressButton();
    advance(1000);
    // The first repeat comes after 500 ms, then one every 100 ms, including the one due exactly at
    // 1000.
    EXPECT_EQ(repeats, (std::vector<int>{500, 600, 700, 800, 900, 1000}));
    release(100, 70);
    advance(500);
    EXPECT_EQ(repeats.size(), 6u);

    // Leaving pauses the series; coming back (still held) resumes it at the rate.
    repeats.clear();
    pressButton();
    advance(550);
    EXPECT_EQ(repeats, (std::vector<int>{500}));
    moveTo(400, 400, true);
    advance(500);
    EXPECT_EQ(repeats.size(), 1u);
    moveTo(100, 70, true);
    advance(100);
    // The pointer is away from 550 to 1050 ms, and the next repeat comes 100 ms after its return,
    // at 1150. The initial delay is not waited for again and missed repeats are not made up.
    EXPECT_EQ(repeats, (std::vector<int>{500, 1150}));
    release(100, 70);

    // Released while away: coming back with no button held repeats nothing.
    repeats.clear();
    pressButton();
    moveTo(400, 400, true);
    // The button is let go outside, so returning must not pick up the series that leaving had
    // paused.
    release(400, 400);
    moveTo(100, 70, false);
    advance(1000);
    EXPECT_TRUE(repeats.empty());
}

TEST_F(QOBButtonTest, ClickListenerGetsItsDataOnlyWhenTruthy) {
    make(false);
    std::vector<std::string> got;
    // Replaces the counting listener from make(). A null pointer, recorded as "none", means there
    // is no data.
    button->ClickListener = [&](const Value* data) { got.push_back(data ? data->toString() : "none"); };
    for (const Value& data : {Value(0), Value(false), Value(""), Value(7), Value("go")}) {
        button->ClickListenerData = data;
        pressButton();
        release(100, 70);
    }
    // A falsy value such as 0 arrives as no data at all, so a listener cannot tell it from data
    // that was never set.
    EXPECT_EQ(got, (std::vector<std::string>{"none", "none", "none", "7", "go"}));
}

TEST_F(QOBButtonTest, SizesItselfFromItsLabel) {
    auto b = std::make_shared<QOBButton>(0, 0, std::string("Label"));
    // Measures the same text with the same sheet, so the expected size follows the font in use.
    QOBStaticText probe("Label", 0, 0, "buttontext");
    // The text extent (not the label's box with its gutters) + 20 by + 8.
    EXPECT_EQ(b->Width, static_cast<int>(probe.textWidth()) + 20);
    EXPECT_EQ(b->Height, static_cast<int>(probe.textHeight()) + 8);
    // The text itself is centred: its label is moved back by the gutter.
    const auto* normal = dynamic_cast<runtime::DisplayObjectContainer*>(b->upState().get());
    ASSERT_TRUE(normal && normal->numChildren() > 0);
    const runtime::Rectangle content = normal->getChildAt(0).getBounds(normal);
    // Adding the gutter to the label's left edge gives the place where the text starts, about 10
    // from the button's edge.
    EXPECT_NEAR(content.x + runtime::TextField::GUTTER, (b->Width - probe.textWidth()) / 2, 0.5);
    // The whole box reacts to the pointer, not just the letters.
    auto hit = b->hitTestState()->getBounds(b->hitTestState().get());
    EXPECT_DOUBLE_EQ(hit.width, b->Width);
    EXPECT_DOUBLE_EQ(hit.height, b->Height);

    // A new label keeps the size unless it is set back to 0 first.
    const int before = b->Width;
    b->setLabel(std::string("A much longer label"));
    EXPECT_EQ(b->Width, before);
    // Zero is what asks for sizing, so both are cleared before the label is set.
    b->Width = b->Height = 0;
    b->setLabel(std::string("A much longer label"));
    EXPECT_GT(b->Width, before);
}

TEST_F(QOBButtonTest, ImageButtonTakesItsImageSizeAndTintsItsStates) {
    auto bitmap = std::make_shared<runtime::BitmapData>(30, 20, true, 0xFF808080);
    auto b = QOBButton::makeImageButton(DisplayValue::of(bitmap));
    EXPECT_EQ(b->Width, 30);
    EXPECT_EQ(b->Height, 20);
    // The tint sits on the first child of a state, not on the state itself; the cast relies on
    // each state being a container.
    auto tintOf = [](const runtime::DisplayObjectPtr& state) {
        auto& box = static_cast<runtime::DisplayObjectContainer&>(*state);
        return box.getChildAt(0).colorTransform();
    };
    const auto up = tintOf(b->upState()), over = tintOf(b->overState()), down = tintOf(b->downState());
    EXPECT_DOUBLE_EQ(up.redMultiplier, 1);
    EXPECT_DOUBLE_EQ(up.redOffset, 0);
    // The multiplier is about 0.81. A grey of 128 becomes about 104, and the offset of 48 lifts it
    // to 152 for the over state, while the down state stays at 104.
    EXPECT_NEAR(over.redMultiplier, 1 - 48 / 255.0, 1e-6);
    EXPECT_NEAR(over.redOffset, 48, 0.5);  // toward white
    EXPECT_NEAR(down.redMultiplier, 1 - 48 / 255.0, 1e-6);
    EXPECT_NEAR(down.redOffset, 0, 1e-6);  // toward black
}
