// Style-sheet look-ups through the registry and the built-in sheet, and the
// widget event's copy.

#include <gtest/gtest.h>

#include "qob/Error.h"
#include "qob/ui/DefaultStyle.h"
#include "qob/ui/StyleManager.h"
#include "qob/ui/UIEvent.h"
#include "qob/ui/QOBPanel.h"
#include "runtime/input/KeyboardEvent.h"
#include "tests/support/TestSupport.h"

using namespace qob;

namespace {

class StyleManagerTest : public ::testing::Test {
protected:
    void SetUp() override { StyleManager::init(); }
};

}  // namespace

TEST_F(StyleManagerTest, LooksUpOwnInheritedAndDefaultValues) {
    struct Case {
        const char* selector;
        const char* key;
        Value def;
        Value expected;
    };
    const Case cases[] = {
        {"panel", "bgcolor", Value(0), Value(0xB0B0B0)},       // own
        {"log", "textstyle", Value(), Value("bodytext")},      // own text
        {"scrollbar.uparrow", "height", Value(0), Value(16)},  // own, nested
        {"scrollbar.uparrow", "width", Value(0), Value(16)},   // from the scroll bar
        {"scrollbar.uparrow", "hoverbordercolor", Value(0), Value(0xFFFF00)},
        {"button", "hoverborderalpha", Value(0), Value(0.5)},
        {"imagebutton", "downcolortform", Value(0), Value(0x00000030)},
        {"imagetoggle", "toggledhovercolortform", Value(0), Value(0x66666630u)},
        {"popup", "hovertextstyle", Value(), Value()},  // only in its nested button sheet
        {"popup.buttonstyle", "downtextstyle", Value(), Value("buttontext")},
        {"popup.buttonstyle", "rowheight", Value(0), Value(20)},  // from the popup
        {"toggle", "toggleddownbgcolor", Value(0), Value(0xA0A0FF)},
        {"text", "multiline", Value(false), Value(false)},  // default
        {"bodytext", "multiline", Value(false), Value(true)},
        {"panel", "nosuchkey", Value(42), Value(42)},  // default
    };
    for (const auto& c : cases) {
        DictPtr sheet = StyleManager::getStylesheet(c.selector);
        ASSERT_TRUE(sheet) << c.selector;
        EXPECT_TRUE(sheet->get(c.key, c.def) == c.expected)
            << c.selector << " " << c.key << " gave " << sheet->get(c.key, c.def).toString();
    }
}

TEST_F(StyleManagerTest, NamedSheetsAreSharedCopiesAreNew) {
    EXPECT_EQ(StyleManager::getStylesheet("panel"), StyleManager::getStylesheet("panel"));
    // A sheet named inside another resolves, through the chain, to the global sheet's entry.
    Value bar = StyleManager::getStylesheet("log")->get("scrollbar", "scrollbar");
    ASSERT_TRUE(bar.isDict());
    EXPECT_EQ(bar.asDict(), StyleManager::getStylesheet("scrollbar"));

    DictPtr object = Dict::create();
    object->set("bgcolor", 0x123456);
    DictPtr a = StyleManager::getStylesheet(Value(object)), b = StyleManager::getStylesheet(Value(object));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, object);
    EXPECT_EQ(a->get("bgcolor").toInt(), 0x123456);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(a->get("borderwidth").isUndefined());  // a copy has no chain
}

TEST_F(StyleManagerTest, MissingSelectorsLogAndGiveNone) {
    testsupport::DebugCapture capture;
    EXPECT_EQ(StyleManager::getStylesheet(Value()), nullptr);
    EXPECT_EQ(StyleManager::getStylesheet(Value::null()), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(StyleManager::getStylesheet("nosuchsheet"), nullptr);
    EXPECT_TRUE(capture.contains("Couldn't find stylesheet: nosuchsheet"));
    EXPECT_EQ(StyleManager::getStylesheet("panel.bgcolor.deeper"), nullptr);  // through a number
    EXPECT_TRUE(capture.contains("Couldn't find stylesheet: panel.bgcolor.deeper"));
    EXPECT_EQ(StyleManager::getStylesheet("panel.bgcolor"), nullptr);  // a value, not a sheet
    EXPECT_EQ(StyleManager::getStylesheet(Value(12)), nullptr);
    EXPECT_TRUE(capture.contains("Couldn't find stylesheet: 12"));
    EXPECT_EQ(StyleManager::getStylesheet(Value("")), nullptr);
    EXPECT_EQ(StyleManager::getStylesheet(Value(true)), nullptr);
    EXPECT_TRUE(capture.contains("Couldn't find stylesheet: true"));

    // A widget made with no sheet fails when it draws, to its creator.
    EXPECT_THROW(QOBPanel(10, 10, "nosuchsheet"), qob::Error);
}

TEST_F(StyleManagerTest, NestedSheetKeepsItsFallbackAfterEverythingElseIsDropped) {
    // From the global sheet: the nested part outlives a new global sheet.
    std::weak_ptr<Dict> oldGlobal = StyleManager::Stylesheet;
    DictPtr part = StyleManager::getStylesheet("scrollbar.vthumb");
    StyleManager::init(Dict::create());
    ASSERT_EQ(StyleManager::getStylesheet("scrollbar"), nullptr);
    EXPECT_EQ(part->get("width", 0).toInt(), 16);  // from the old scroll bar sheet
    EXPECT_EQ(part->get("textstyle").toString(), "undefined");
    EXPECT_TRUE(part->get("panel").isDict());  // and the old global sheet

    // From a copy: the caller keeps only sheets it reached by reading the copy itself.
    std::weak_ptr<Dict> copyRoot, wholeCopy;
    DictPtr nested, deep, sibling;
    {
        DictPtr tree = DefaultStyle::getDefaultStyle();
        DictPtr copy = StyleManager::getStylesheet(Value(tree->at("scrollbar")));
        copyRoot = copy;
        nested = copy->at("downarrow").asDict();
        DictPtr whole = StyleManager::getStylesheet(Value(tree));
        wholeCopy = whole;
        deep = whole->at("scrollbar").asDict()->getProp("uparrow").asDict();  // two levels down
        // A sheet found through the chain.
        sibling = deep->get("vthumb").asDict();
    }
    EXPECT_EQ(nested->get("width", 0).toInt(), 16);
    EXPECT_EQ(nested->get("bgcolor", 0).toInt(), 0xA0A0FF);
    EXPECT_EQ(deep->get("height", 0).toInt(), 16);
    EXPECT_EQ(deep->get("width", 0).toInt(), 16);  // from the copied scroll bar
    EXPECT_TRUE(deep->get("panel").isDict());      // from the copied root
    ASSERT_TRUE(sibling);
    EXPECT_EQ(sibling->get("width", 0).toInt(), 16);

    // Each tree is freed once no sheet read from it is held any more.
    EXPECT_FALSE(oldGlobal.expired());
    part.reset();
    EXPECT_TRUE(oldGlobal.expired());
    EXPECT_FALSE(copyRoot.expired());
    nested.reset();
    EXPECT_TRUE(copyRoot.expired());
    deep.reset();
    EXPECT_FALSE(wholeCopy.expired());  // the sibling still falls back through it
    sibling.reset();
    EXPECT_TRUE(wholeCopy.expired());
}

TEST(UIEvent, CopyKeepsSourceTriggerAndData) {
    StyleManager::init();
    QOBPanel source(10, 10);
    runtime::KeyboardEvent key(runtime::KeyboardEvent::KEY_DOWN, 13, 13);
    UIEvent e(UIEvent::ENTER, &source, &key);
    e.Data = Value("payload");
    auto copy = e.clone();
    auto* ui = dynamic_cast<UIEvent*>(copy.get());
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->type(), "QOBUIEnter");
    EXPECT_EQ(ui->Source, &source);
    ASSERT_NE(ui->Trigger, nullptr);
    EXPECT_EQ(ui->Trigger, e.Trigger);
    EXPECT_EQ(static_cast<const runtime::KeyboardEvent&>(*ui->Trigger).keyCode, 13u);
    EXPECT_EQ(ui->Data.toString(), "payload");
    EXPECT_FALSE(ui->bubbles());
    EXPECT_FALSE(ui->cancelable());
    EXPECT_EQ(ui->toString(), "UIEvent QOBUIEnter");
}
