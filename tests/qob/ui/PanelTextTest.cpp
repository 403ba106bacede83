// Panels, labels and the text input on the application's stage.

#include "tests/qob/ui/UiFixture.h"

#include "qob/ui/QOBPanel.h"
#include "qob/ui/QOBStaticText.h"
#include "qob/ui/QOBTextField.h"
#include "qob/ui/UIEvent.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"

using namespace qob;

namespace {

// Records events by label in the order they are dispatched, so one list shows both which objects
// heard something and which heard it first.
class PanelTextTest : public uitest::UiFixture {
protected:
    std::vector<std::string> events;
    // Owns the listeners for the length of the test, so recording does not depend on the
    // dispatcher keeping them alive.
    std::vector<runtime::EventListenerPtr> keep;
    void record(runtime::EventDispatcher& target, const std::string& type, const std::string& label) {
        auto l = runtime::makeListener([this, label](runtime::Event&) { events.push_back(label); });
        keep.push_back(l);
        target.addEventListener(type, l);
    }
};

}  // namespace

TEST_F(PanelTextTest, InvisiblePanelStillKeepsPressesAndClicksToItself) {
    DictPtr bare = Dict::create();
    // No fill and no border leave the panel's own graphics empty, so it has nothing of its own to
    // be hit.
    bare->set("bgalpha", 0);
    bare->set("borderwidth", 0);
    auto outer = std::make_shared<runtime::Sprite>();
    auto panel = std::make_shared<QOBPanel>(100, 100, Value(bare));
    EXPECT_TRUE(panel->graphics().empty());
    auto content = std::make_shared<runtime::Shape>();
    content->graphics().beginFill(0xFF0000);
    // Covers 10 to 60 both ways, so the press at 20, 20 lands on the panel's child.
    content->graphics().drawRect(10, 10, 50, 50);
    panel->addChild(content);
    // The outer sprite stands for whatever lies behind the panel: events that bubble on past the
    // panel are heard here.
    outer->addChild(panel);
    stage.addChild(outer);
    record(*outer, runtime::MouseEvent::MOUSE_DOWN, "outer down");
    record(*outer, runtime::MouseEvent::CLICK, "outer click");
    record(*outer, runtime::MouseEvent::MOUSE_UP, "outer up");
    record(*panel, runtime::MouseEvent::MOUSE_DOWN, "panel down");
    press(20, 20);
    release(20, 20);
    // The press stops at the panel and the click never reaches the outer sprite, but the mouse-up
    // passes through.
    EXPECT_EQ(events, (std::vector<std::string>{"panel down", "outer up"}));
}

TEST_F(PanelTextTest, PanelDrawsFillAndBorderInsideItsBox) {
    auto panel = std::make_shared<QOBPanel>(40, 30);
    // Bounds are taken in the panel's own space. Exactly 40 by 30 from 0, 0 means the border's
    // thickness does not stick out over the edge.
    auto b = panel->getBounds(panel.get());
    EXPECT_DOUBLE_EQ(b.x, 0);
    EXPECT_DOUBLE_EQ(b.y, 0);
    EXPECT_DOUBLE_EQ(b.width, 40);
    EXPECT_DOUBLE_EQ(b.height, 30);
    // The height shrinks from 30 to 10, so anything left of the old drawing would show up in the
    // bounds.
    panel->resize(80, 10);
    b = panel->getBounds(panel.get());
    EXPECT_DOUBLE_EQ(b.width, 80);
    EXPECT_DOUBLE_EQ(b.height, 10);
}

TEST_F(PanelTextTest, LabelsSizeToTheirTextOrKeepTheirBox) {
    // Width 0: grows to fit and is left-aligned whatever the sheet says.
    auto grow = std::make_shared<QOBStaticText>("A label that is long", 0, 0, "buttontext");
    EXPECT_EQ(grow->autoSize(), runtime::TextFieldAutoSize::LEFT);
    // The 4 is the text field's gutter on both sides together.
    EXPECT_NEAR(grow->boxWidth(), grow->textWidth() + 4, 0.5);
    EXPECT_EQ(grow->getTextFormat().align, runtime::TextFormatAlign::LEFT);
    EXPECT_FALSE(grow->selectable());
    EXPECT_EQ(grow->textColor(), 0xFFFFFFu);

    auto fixed = std::make_shared<QOBStaticText>("Centred", 200, 40, "buttontext");
    EXPECT_EQ(fixed->autoSize(), runtime::TextFieldAutoSize::NONE);
    EXPECT_DOUBLE_EQ(fixed->boxWidth(), 200);
    EXPECT_DOUBLE_EQ(fixed->boxHeight(), 40);
    // The same sheet centres text in a fixed box, so the left alignment above comes from the zero
    // width and not from the sheet.
    EXPECT_EQ(fixed->getTextFormat().align, runtime::TextFormatAlign::CENTER);

    // With a width but no height, the text wraps at 60 and the box grows downward to fit the
    // lines.
    auto body = std::make_shared<QOBStaticText>("one two three four five six seven", 60, 0, "bodytext");
    EXPECT_TRUE(body->multiline());
    EXPECT_TRUE(body->wordWrap());
    EXPECT_GT(body->numLines(), 1);
    EXPECT_NEAR(body->boxHeight(), body->textHeight() + 4, 0.5);
}

TEST_F(PanelTextTest, TextFieldTurnsKeysIntoEventsOnlyWhileActiveAndFocused) {
    auto field = std::make_shared<QOBTextField>(200, 20);
    // These are character codes, not key codes: 96 is the backtick, sent below by key 192.
    field->EventPassthroughCodes = std::vector<uint32_t>{96};
    stage.addChild(field);
    // The event type doubles as its label, so the expected list holds the type strings themselves.
    for (auto* type : {UIEvent::ENTER, UIEvent::TAB, UIEvent::UP, UIEvent::DOWN}) record(*field, type, type);
    record(stage, runtime::KeyboardEvent::KEY_DOWN, "stage key");

    // Not focused: no events, keys go on to the stage.
    key(13);
    EXPECT_EQ(events, (std::vector<std::string>{"stage key"}));
    events.clear();

    field->setFocus();
    EXPECT_TRUE(field->HasFocus);
    type("hi");
    key(13, 13);
    key(9, 9);
    key(38);
    key(40);
    key(192, 96);  // the pass-through character reaches the stage and is typed as usual
    // The one "stage key" comes from the backtick; Enter, Tab, Up and Down become field events and
    // go no further.
    EXPECT_EQ(events, (std::vector<std::string>{"QOBUIEnter", "QOBUITab", "QOBUIUp", "QOBUIDown", "stage key"}));
    EXPECT_EQ(field->getInput(), "hi`");
    events.clear();

    // The field still has focus here, so this shows that Active alone is enough to let keys
    // through to the stage.
    field->Active = false;
    key(13, 13);
    EXPECT_EQ(events, (std::vector<std::string>{"stage key"}));
    stage.setFocus(nullptr);
    EXPECT_FALSE(field->HasFocus);
}

TEST_F(PanelTextTest, TextFieldEditingAndColour) {
    auto field = std::make_shared<QOBTextField>(200, 24);
    // The length counts UTF-16 units: a character beyond U+FFFF is two.
    for (const auto& [input, units] : {std::pair<const char*, int>{"\xF0\x9F\x98\x80", 2}, {"h\xC3\xA9!", 3}}) {
        field->setInput(input);
        EXPECT_EQ(field->getInputLength(), units) << input;
    }
    field->setInput("hello");
    EXPECT_EQ(field->getInputLength(), 5);
    field->setCaretIndex(2);
    EXPECT_EQ(field->Text->caretIndex(), 2);
    field->setCaretIndex(99);
    // An index past the end is clamped to the text's length, here from 99 to 5.
    EXPECT_EQ(field->Text->caretIndex(), 5);
    EXPECT_DOUBLE_EQ(field->Text->x(), 4);  // the default margin
    // The margin is taken off both sides: 200 - 2 * 4 = 192.
    EXPECT_DOUBLE_EQ(field->Text->boxWidth(), 192);

    field->setTextColor(0x0000FF);
    EXPECT_EQ(field->Text->textColor(), 0x0000FFu);
    // Resizing applies the sheet again, so a colour set by hand has to be set again afterwards.
    field->resize(300, 24);
    EXPECT_EQ(field->Text->textColor(), 0xFFFFFFu);  // the text sheet's colour again
    field->clear();
    EXPECT_EQ(field->getInput(), "");
}

// A single-line field shows a line break as a glyph, so it holds none: set
// text gets spaces for them, and typing cannot enter one. A field made
// multiline keeps its breaks.
TEST_F(PanelTextTest, SingleLineTextFieldHoldsNoLineBreaks) {
    struct Case {
        const char* name;
        bool multiline;
        std::string input, held;
    } cases[] = {
        {"newline", false, "a\nb", "a b"},
        {"carriage return", false, "a\rb", "a b"},
        {"one space for a CR LF pair", false, "a\r\nb", "a b"},
        {"every break counts", false, "\na\n\nb\r", " a  b "},
        {"multiline keeps them (read back as CR)", true, "a\r\nb\nc", "a\rb\rc"},
    };
    for (const Case& c : cases) {
        auto field = std::make_shared<QOBTextField>(200, 24);
        // Has to come before setInput, which decides about the breaks as it stores the text.
        field->Text->setMultiline(c.multiline);
        field->setInput(c.input);
        // In "every break counts", two breaks in a row give two spaces and those at the ends are
        // not trimmed; only a CR LF pair shrinks to one.
        EXPECT_EQ(field->getInput(), c.held) << c.name;
    }

    auto field = std::make_shared<QOBTextField>(200, 24);
    stage.addChild(field);
    field->setFocus();
    type("a");
    key(13, 13);  // Enter
    key(74, 10);  // a line feed character
    type("b");
    // Neither character leaves a space behind, unlike text that is set: "b" follows "a" directly.
    EXPECT_EQ(field->getInput(), "ab");
}
