// The vector image model as display content: layering, snapshots and their
// cache, frames, building and transforming, read back as rendered pixels.

#include <gtest/gtest.h>

#include "qob/graphic/AnimatedSprite.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/ImageDataFVG.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"

using qob::AnimatedSprite;
using qob::GraphicsCommandList;
using qob::ImageData;
using runtime::BitmapData;
using runtime::GraphicsCommand;

namespace {

// A filled axis-aligned rectangle as a fill, a path and an end fill.
std::vector<GraphicsCommand> rect(double x, double y, double w, double h, uint32_t color) {
    // Reading the drawing back yields three commands per rectangle, so the tests find the fill at
    // index 0 and the path at index 1, and two joined rectangles count six.
    runtime::Graphics g;
    g.beginFill(color);
    g.drawRect(x, y, w, h);
    g.endFill();
    return g.readGraphicsData();
}

// Draws the content with an identity matrix into a new, fully transparent bitmap, so content units
// equal pixels and a result of 0 means nothing was drawn at that point. Colours come back as ARGB:
// a fill of 0xFF0000 reads as 0xFFFF0000. The point has to lie inside the square of the given
// size, 40 by default.
uint32_t pixelAt(runtime::DisplayObject& content, int px, int py, int size = 40) {
    BitmapData target(size, size, true, 0);
    runtime::DisplayRasterizer::draw(target, content, runtime::Matrix());
    return target.getPixel32(px, py);
}

// Width and Height stay unset here, which makes toTextField size the field to its text; a test
// that wants a wrapping box sets both itself. The format has to be created before its members are
// assigned, since DefaultFormat is an optional value.
qob::TextDataPtr text(const std::string& characters, double x, double y) {
    auto t = std::make_shared<qob::TextData>();
    t->Text = characters;
    t->X = x;
    t->Y = y;
    t->DefaultFormat = qob::TextDataFormat{};
    t->DefaultFormat->Font = "Arial";
    t->DefaultFormat->Size = 10;
    return t;
}

}  // namespace

// Draw commands are merged only into a command list that is the last entity, because merging past
// a text or a child would change what lies above what.
TEST(ImageData, AddDrawCommandsJoinsTheTrailingListOnly) {
    ImageData image;
    image.addDrawCommands(rect(0, 0, 10, 10, 0xFF0000));
    image.addDrawCommands(rect(10, 0, 10, 10, 0x00FF00));
    ASSERT_EQ(image.Entities->size(), 1u);
    // Both rectangles went into one list: 3 + 3 commands.
    EXPECT_EQ(std::get<GraphicsCommandList>((*image.Entities)[0]).size(), 6u);

    image.addTextData(text("a", 0, 0));
    image.addDrawCommands(rect(0, 0, 5, 5, 0x0000FF));
    // The text ended the first list, so the entities are now list, text, list, and the new list
    // holds just the last rectangle's three commands.
    ASSERT_EQ(image.Entities->size(), 3u);
    EXPECT_EQ(std::get<GraphicsCommandList>((*image.Entities)[2]).size(), 3u);
}

// Three overlapping squares in different colours make the stacking order visible: red covers 0 to
// 30, green 0 to 20 and blue 10 to 30 on both axes.
TEST(ImageData, ToSpriteDrawsLaterVectorsAboveEarlierChildren) {
    auto nested = std::make_shared<ImageData>(std::string("inner"));
    nested->addDrawCommands(rect(0, 0, 20, 20, 0x00FF00));

    ImageData image(std::string("outer"));
    image.addDrawCommands(rect(0, 0, 30, 30, 0xFF0000));
    image.addChild(nested);
    image.addDrawCommands(rect(10, 10, 20, 20, 0x0000FF));
    // An entity that holds nothing must add no child; the count of two below would change if it
    // did.
    image.Entities->emplace_back(std::monostate{});

    auto sprite = image.toSprite();
    EXPECT_EQ(sprite->name(), "outer");
    auto& top = dynamic_cast<runtime::DisplayObjectContainer&>(*sprite);
    ASSERT_EQ(top.numChildren(), 2);  // the nested image, then a new layer above it
    EXPECT_EQ(top.getChildAt(0).name(), "inner");

    // At (25, 5) green has ended at x = 20 and blue starts at y = 10, so red alone covers the
    // point. At (15, 15) all three overlap and the last one drawn has to win.
    EXPECT_EQ(pixelAt(*sprite, 25, 5), 0xFFFF0000u);   // first list, outside the rest
    EXPECT_EQ(pixelAt(*sprite, 5, 5), 0xFF00FF00u);    // nested image over the first list
    EXPECT_EQ(pixelAt(*sprite, 15, 15), 0xFF0000FFu);  // the later list over the nested image
}

TEST(ImageData, TextElementsBecomeFieldsInTheTopContainer) {
    ImageData image;
    auto t = text("Hi", 4, 6);
    t->Name = std::string("label");
    t->Scale = 2;
    // A pure shift by 10 in x, so that its effect can be told apart from the scale of 2.
    t->Transform = runtime::Matrix(1, 0, 0, 1, 10, 0);
    image.addTextData(t);
    auto sprite = image.toSprite();
    auto& top = dynamic_cast<runtime::DisplayObjectContainer&>(*sprite);
    auto* field = dynamic_cast<runtime::TextField*>(top.getChildByName("label"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Hi");
    EXPECT_FALSE(field->selectable());
    EXPECT_EQ(field->type(), runtime::TextFieldType::DYNAMIC);
    // 4 + 10 = 14: the scale enlarges the text but does not multiply its position, which would
    // have given 18 or more.
    EXPECT_DOUBLE_EQ(field->x(), 14);  // placed, then followed by the transform
    EXPECT_DOUBLE_EQ(field->y(), 6);
    EXPECT_DOUBLE_EQ(field->transformMatrix().a, 2);
}

TEST(ImageData, FramesMakeAnAnimatedSpriteShowingOneFrame) {
    ImageData image;
    // Red becomes frame 0 and blue frame 1; the image name given to each frame is what goToFrame
    // looks up later.
    for (auto [name, color] : {std::pair{"red", 0xFF0000u}, std::pair{"blue", 0x0000FFu}}) {
        auto frame = std::make_shared<ImageData>(std::string(name));
        frame->addDrawCommands(rect(0, 0, 20, 20, color));
        image.addFrame(frame);
    }
    image.addDrawCommands(rect(0, 0, 40, 40, 0x00FF00));  // not drawn for an animation
    auto sprite = image.toSprite();
    auto anim = std::dynamic_pointer_cast<AnimatedSprite>(sprite);
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->CurrentFrameIndex, 0);
    EXPECT_EQ(pixelAt(*anim, 10, 10), 0xFFFF0000u);
    // The point (30, 30) is outside the 20 by 20 frames but inside the green square, so a
    // transparent pixel proves that the image's own commands were left out.
    EXPECT_EQ(pixelAt(*anim, 30, 30), 0u);

    anim->goToFrame("blue");
    EXPECT_EQ(anim->CurrentFrameIndex, 1);
    EXPECT_EQ(pixelAt(*anim, 10, 10), 0xFF0000FFu);
    // An unknown frame name leaves the current frame as it is instead of failing or returning to
    // the first.
    anim->goToFrame("missing");
    EXPECT_EQ(anim->CurrentFrameIndex, 1);
}

// The list grows from "a" to "a, c", since index 5 is clamped to the end, and then -1 means one
// place before the end, index 1, which puts "b" between them.
TEST(ImageData, AddFrameAtCountsNegativeIndicesFromTheEnd) {
    ImageData image;
    auto named = [](const char* n) { return std::make_shared<ImageData>(std::string(n)); };
    image.addFrameAt(named("a"), 0);
    image.addFrameAt(named("c"), 5);   // past the end: appended
    image.addFrameAt(named("b"), -1);  // before the last
    std::string order;
    for (auto& f : *image.Frames) order += *f->Name;
    EXPECT_EQ(order, "abc");
}

// The transform works in place and goes down into child images, so the nested image is checked
// through the pointer the test still holds.
TEST(ImageData, TransformMovesEveryPathPointAndTextButNotFills) {
    ImageData image;
    image.addDrawCommands(rect(0, 0, 10, 10, 0xFF0000));
    image.addTextData(text("a", 1, 2));
    auto nested = std::make_shared<ImageData>();
    nested->addDrawCommands(rect(5, 5, 5, 5, 0x00FF00));
    image.addChild(nested);

    // Doubles both axes and then shifts x by 100, so x = 10 becomes 120 and y = 10 becomes 20.
    image.transform(runtime::Matrix(2, 0, 0, 2, 100, 0));
    auto& list = std::get<GraphicsCommandList>((*image.Entities)[0]);
    EXPECT_EQ(list[0]->kind, GraphicsCommand::Kind::SOLID_FILL);
    EXPECT_EQ(list[0]->color, 0xFF0000u);
    const std::vector<double>& d = list[1]->data;
    // Path data is a flat run of x, y pairs, hence the step of two. A rectangle has corners at 0
    // and 10 only, so each x must land on 100 or 120 and each y on 0 or 20.
    for (size_t i = 0; i < d.size(); i += 2) {
        EXPECT_TRUE(d[i] == 100 || d[i] == 120) << i;
        EXPECT_TRUE(d[i + 1] == 0 || d[i + 1] == 20) << i;
    }
    auto& t = std::get<qob::TextDataPtr>((*image.Entities)[1]);
    // The text position takes the same mapping: 1 * 2 + 100 = 102 and 2 * 2 = 4.
    EXPECT_DOUBLE_EQ(t->X, 102);
    EXPECT_DOUBLE_EQ(t->Y, 4);
    auto& inner = std::get<GraphicsCommandList>((*nested->Entities)[0]);
    // The nested path started at x = 5, and 5 * 2 + 100 = 110.
    EXPECT_DOUBLE_EQ(inner[1]->data[0], 110);
}

TEST(ImageData, SnapshotsAreCachedPerScale) {
    ImageData image;
    image.addDrawCommands(rect(-5, 10, 20, 10, 0x0000FF));
    // The test holds on to this snapshot to the end, so its address cannot be reused and the
    // pointer comparisons below really tell old objects from new ones.
    auto cached = image.toSpriteBitmapData(true, 2);
    EXPECT_EQ(image.toSpriteBitmapData(false, 2), cached);  // the cache answers whatever cache says
    // A different scale misses the cached entry, and with false the new snapshot is not stored
    // either, which the next line relies on.
    EXPECT_NE(image.toSpriteBitmapData(false, 1), cached);
    EXPECT_NE(image.toSpriteBitmapData(false, 1), image.toSpriteBitmapData(false, 1));  // not kept
    image.clearCache();
    EXPECT_NE(image.toSpriteBitmapData(true, 2), cached);

    // 20 x 10 at scale 2, the corner at (-10, 20) in bitmap pixels.
    EXPECT_EQ(cached->Bitmap->width(), 40);
    EXPECT_EQ(cached->Bitmap->height(), 20);
    EXPECT_DOUBLE_EQ(cached->CenterX, -10);
    EXPECT_DOUBLE_EQ(cached->CenterY, 20);
    // The bitmap is cropped to the drawn bounds, so (20, 10) is the middle of the rectangle and
    // not a point measured from the image's origin.
    EXPECT_EQ(cached->Bitmap->getPixel32(20, 10), 0xFF0000FFu);
}

// A snapshot taken at a higher scale is shrunk again for display, so the content appears at its
// original place and size while the bitmap holds more pixels.
TEST(ImageData, BitmapObjectShowsTheSnapshotBackInPlace) {
    ImageData image;
    image.addDrawCommands(rect(10, 10, 10, 10, 0xFF0000));
    auto shown = image.toBitmapObject(true, 2);
    auto* holder = dynamic_cast<runtime::DisplayObjectContainer*>(shown.get());
    ASSERT_NE(holder, nullptr);
    auto& bitmap = holder->getChildAt(0);
    EXPECT_DOUBLE_EQ(bitmap.x(), 10);
    // The bitmap is twice as large as the drawing, so a scale of 1 / 2 restores it, and its corner
    // at 20 bitmap pixels goes back to x = 10.
    EXPECT_DOUBLE_EQ(bitmap.scaleX(), 0.5);
    EXPECT_EQ(pixelAt(*shown, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(*shown, 5, 5), 0u);

    // With false as second argument the snapshot is not scaled back: the corner stays at 10 * 2 =
    // 20 and the scale at 1.
    auto unscaled = image.toSpriteBitmapData(true, 2)->toDisplayObject(true, false);
    auto& raw = dynamic_cast<runtime::DisplayObjectContainer&>(*unscaled).getChildAt(0);
    EXPECT_DOUBLE_EQ(raw.x(), 20);
    EXPECT_DOUBLE_EQ(raw.scaleX(), 1);

    // A drawing whose corner is at the origin needs no offset, so the bitmap itself is returned
    // without a container around it, scaled by 1 / 4.
    ImageData atOrigin;
    atOrigin.addDrawCommands(rect(0, 0, 4, 4, 0xFF0000));
    auto plain = atOrigin.toBitmapObject(true, 4);
    ASSERT_TRUE(std::dynamic_pointer_cast<runtime::Bitmap>(plain));
    EXPECT_DOUBLE_EQ(plain->scaleX(), 0.25);
}

TEST(ImageData, SerialisationIsTheFvgForm) {
    ImageData image(std::string("pic"));
    image.addDrawCommands(rect(0, 0, 10, 10, 0x3752FE));
    image.addMetadata("author", qob::Value("me"));
    runtime::ByteArray bytes = image.write();
    runtime::ByteArray external;
    image.writeExternal(external);
    EXPECT_EQ(bytes.length(), external.length());

    // Writing leaves the position at the end of the bytes, so it has to be rewound before they can
    // be read.
    bytes.setPosition(0);
    auto back = ImageData::readFromFVG(bytes);
    EXPECT_EQ(back->Name, std::optional<std::string>("pic"));
    EXPECT_EQ(back->Metadata->get("author").asText(), "me");
    EXPECT_EQ(pixelAt(*back->toSprite(), 5, 5), 0xFF3752FEu);
}

TEST(TextData, BoxWrapSpansAndFormats) {
    auto t = text("one two three four", 0, 0);
    // Setting a width and a height gives a fixed box: wrapping is on and automatic sizing is off.
    t->Width = 60;
    t->Height = 80;
    qob::TextDataFormat bold = *t->DefaultFormat;
    bold.Bold = true;
    bold.Color = 0xFF0000;
    // End indices are exclusive: 4 to 7 covers exactly the word "two", while 0 to 3 keeps the
    // default format and stays not bold.
    bold.BeginIndex = 4;
    bold.EndIndex = 7;
    qob::TextDataFormat outside = bold;
    outside.BeginIndex = 10;
    outside.EndIndex = 500;  // clipped to the text
    t->FormatSpans = std::vector<qob::TextDataFormat>{bold, outside};
    auto field = t->toTextField();
    EXPECT_TRUE(field->wordWrap());
    EXPECT_EQ(field->autoSize(), runtime::TextFieldAutoSize::NONE);
    EXPECT_DOUBLE_EQ(field->boxWidth(), 60);
    EXPECT_DOUBLE_EQ(field->boxHeight(), 80);
    EXPECT_GT(field->numLines(), 1);
    EXPECT_EQ(field->getTextFormat(4, 7).bold, std::optional<bool>(true));
    EXPECT_EQ(field->getTextFormat(0, 3).bold, std::optional<bool>(false));
    EXPECT_EQ(field->getTextFormat(10, field->length()).color, std::optional<uint32_t>(0xFF0000));

    // Without a box the field grows with its text, so even two words stay on one line.
    auto sized = text("wide words", 0, 0)->toTextField();
    EXPECT_FALSE(sized->wordWrap());
    EXPECT_EQ(sized->autoSize(), runtime::TextFieldAutoSize::LEFT);
    EXPECT_EQ(sized->numLines(), 1);
}

// Two formats with an unset leading never compare equal, not even a copy with its source, so a
// caller cannot use equals to detect identical formats until both have a leading.
TEST(TextDataFormat, EqualsNeedsASetLeading) {
    qob::TextDataFormat a;
    a.Font = "Arial";
    qob::TextDataFormat b = a;
    EXPECT_FALSE(a.equals(b));  // both unset
    a.Leading = b.Leading = 2;
    EXPECT_TRUE(a.equals(b));
    b.BeginIndex = 5;  // ranges do not count
    EXPECT_TRUE(a.equals(b));
    b.Align = "center";
    EXPECT_FALSE(a.equals(b));

    // An alignment that was not set turns into LEFT, whereas an unset leading stays unset in the
    // result.
    runtime::TextFormat f = a.toTextFormat();
    EXPECT_EQ(f.align, runtime::TextFormatAlign::LEFT);
    EXPECT_EQ(f.leading, std::optional<double>(2));
    EXPECT_EQ(b.toTextFormat().align, runtime::TextFormatAlign::CENTER);
    EXPECT_FALSE(qob::TextDataFormat{}.toTextFormat().leading.has_value());
}
