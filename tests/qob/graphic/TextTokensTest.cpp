// ${name} tokens in text fields: texts, display content over runs of
// spaces, the holder container, and values that cannot be used.

#include <gtest/gtest.h>

#include "qob/Dict.h"
#include "qob/QOBUtil.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/graphic/DisplayValue.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"

using qob::QOBUtil;

namespace {
std::shared_ptr<runtime::TextField> field(const std::string& text) {
    auto f = std::make_shared<runtime::TextField>();
    f->setDefaultTextFormat(runtime::TextFormat("Arial", 20, 0));
    f->setAutoSize(runtime::TextFieldAutoSize::LEFT);
    f->setText(text);
    return f;
}

std::shared_ptr<runtime::Shape> icon(double w, double h) {
    auto s = std::make_shared<runtime::Shape>();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}
}  // namespace

// Replacement works on its own output: "who" gives "the ${what}", and the new token is then found
// in the parent dictionary. A number is neither text nor display content, so ${n} stays as
// written, like unknown names, the empty ${} and a bare $who.
TEST(TextTokens, TextValuesReplaceTokensAndNestedTokensInTurn) {
    auto tokens = qob::Dict::create();
    tokens->set("who", "the ${what}");
    auto parentTokens = qob::Dict::create();
    parentTokens->set("what", "shark");
    tokens->setParent(parentTokens);
    tokens->set("n", 3);

    auto f = field("Feed ${who} ${n} ${missing} ${} $who ${who}!");
    auto result = QOBUtil::replaceTextTokens(f, tokens);
    EXPECT_EQ(result, f);  // no display content: no holder
    EXPECT_EQ(f->text(), "Feed the shark ${n} ${missing} ${} $who the shark!");
}

// Each replacement brings the same token back, so an unbounded search would never return. The test
// passes only if replacing stops and leaves a token in the text.
TEST(TextTokens, ASelfReferringValueStops) {
    auto tokens = qob::Dict::create();
    tokens->set("loop", "again ${loop}");
    auto f = field("${loop}");
    QOBUtil::replaceTextTokens(f, tokens);
    EXPECT_NE(f->text().find("${loop}"), std::string::npos);
}

TEST(TextTokens, DisplayContentSitsOverARunOfSpacesInAHolder) {
    auto parent = std::make_shared<runtime::Sprite>();
    auto f = field("Eat ${fish} now");
    f->setX(30);
    f->setY(40);
    parent->addChild(f);
    auto tokens = qob::Dict::create();
    auto fish = icon(30, 12);
    tokens->set("fish", qob::DisplayValue::of(runtime::DisplayObjectPtr(fish)));

    auto result = QOBUtil::replaceTextTokens(f, tokens);
    auto holder = std::dynamic_pointer_cast<runtime::DisplayObjectContainer>(result);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->name(), "textfield_token_holder");
    // The holder takes the field's place under the parent and the field moves into it, with the
    // icon added after it and so drawn above the text.
    EXPECT_EQ(holder->parent(), parent.get());
    EXPECT_EQ(f->parent(), holder.get());
    ASSERT_EQ(holder->numChildren(), 2);
    EXPECT_EQ(holder->childPtrAt(1), fish);

    std::string text = f->text();
    ASSERT_EQ(text.substr(0, 4), "Eat ");
    // The run of spaces starts right after the four characters of "Eat " and ends just before the
    // space that belongs to " now".
    size_t firstSpace = 4, lastSpace = text.find(" now") - 1;
    auto first = f->getCharBoundaries(static_cast<int>(firstSpace));
    auto last = f->getCharBoundaries(static_cast<int>(lastSpace));
    ASSERT_TRUE(first && last);
    double run = last->right() - first->left();
    EXPECT_GE(run + 1e-9, 30.0);          // enough spaces for the icon
    // Taking one space away must leave the run narrower than the 30 wide icon, which shows that
    // the number of spaces is the smallest that fits.
    EXPECT_LT(run - first->width, 30.0);  // and no more than needed
    // The icon is centred on the run, 15 being half its width, and its lower edge, 12 below its
    // top, meets the bottom of the characters.
    EXPECT_NEAR(fish->x() + 15, f->x() + first->left() + run / 2, 1e-9);
    EXPECT_NEAR(fish->y() + 12, f->y() + first->bottom(), 1e-9);

    // A second call reuses the holder; clearing keeps only the field.
    f->appendText(" ${fish}");
    // The same name now holds a factory, so the content is created on replacement. The first icon
    // remains in the holder: field, old icon and new icon make three children.
    tokens->set("fish", qob::Value(std::make_shared<qob::DisplayObjectFactory>(
                            qob::DisplayObjectFactory::DisplayClass([] { return icon(5, 5); }))));
    EXPECT_EQ(QOBUtil::replaceTextTokens(f, tokens), holder);
    EXPECT_EQ(holder->numChildren(), 3);
    EXPECT_EQ(parent->numChildren(), 1);
    QOBUtil::clearTextHolder(*holder);
    ASSERT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(holder->childPtrAt(0), f);
}

TEST(TextTokens, AFieldWithoutParentGetsANewHolder) {
    auto f = field("${x}");
    auto tokens = qob::Dict::create();
    tokens->set("x", qob::DisplayValue::of(runtime::DisplayObjectPtr(icon(4, 4))));
    auto result = QOBUtil::replaceTextTokens(f, tokens);
    ASSERT_NE(result, f);
    EXPECT_EQ(result->name(), "textfield_token_holder");
    EXPECT_EQ(f->parent(), result.get());
    // A single space is already wide enough for an icon of 4, so the token shrinks to one
    // character.
    EXPECT_EQ(f->text(), " ");
}
