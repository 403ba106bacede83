// Display factories of every kind of graphic resource.

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/graphic/DisplayValue.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"

using qob::DisplayObjectFactory;

TEST(DisplayObjectFactory, ClassifiesEachKindOfResource) {
    auto image = std::make_shared<qob::ImageData>();
    runtime::Graphics g;
    g.beginFill(0x00FF00);
    g.drawRect(0, 0, 8, 8);
    // The image holds recorded drawing commands, not pixels, so it can be shown either as vectors
    // or as a bitmap.
    image->addDrawCommands(g.readGraphicsData());
    DisplayObjectFactory fromImage{qob::Value(image)};
    EXPECT_EQ(fromImage.Type, DisplayObjectFactory::IMAGEDATA);
    // By default the commands become a sprite; passing true asks for a bitmap instead.
    EXPECT_TRUE(std::dynamic_pointer_cast<runtime::Sprite>(fromImage.toDisplayObject()));
    EXPECT_TRUE(std::dynamic_pointer_cast<runtime::Bitmap>(fromImage.toDisplayObject(true)));

    auto bitmap = std::make_shared<runtime::BitmapData>(4, 4, true, 0xFFFF0000);
    DisplayObjectFactory fromBitmap(bitmap);
    EXPECT_EQ(fromBitmap.Type, DisplayObjectFactory::BITMAPDATA);
    auto shown = std::dynamic_pointer_cast<runtime::Bitmap>(fromBitmap.toDisplayObject());
    ASSERT_TRUE(shown);
    // The bitmap shows the very same pixel data and not a copy, so a later change to those pixels
    // is shared.
    EXPECT_EQ(shown->bitmapData(), bitmap);

    int made = 0;
    DisplayObjectFactory fromClass([&made] {
        ++made;
        return std::make_shared<runtime::Shape>();
    });
    EXPECT_EQ(fromClass.Type, DisplayObjectFactory::CLASSDATA);
    // The function runs once per request and not at construction, so two requests give two
    // different objects and leave made at 2.
    EXPECT_NE(fromClass.toDisplayObject(), fromClass.toDisplayObject());
    EXPECT_EQ(made, 2);
}

TEST(DisplayObjectFactory, DisplayContentIsSnapshotOnce) {
    auto shape = std::make_shared<runtime::Shape>();
    shape->graphics().beginFill(0x0000FF);
    shape->graphics().drawRect(2, 2, 6, 6);
    DisplayObjectFactory factory{qob::DisplayValue::of(runtime::DisplayObjectPtr(shape))};
    EXPECT_EQ(factory.Type, DisplayObjectFactory::SPRITEBITAMPDATA);
    shape->graphics().clear();  // later changes do not reach the snapshot

    auto a = factory.toDisplayObject(), b = factory.toDisplayObject();
    // The snapshot is taken once, but each request wraps it in an object of its own, which can
    // then be placed independently.
    EXPECT_NE(a, b);
    runtime::BitmapData target(10, 10, true, 0);
    runtime::DisplayRasterizer::draw(target, *a);
    // The square spans 2 to 8 on both axes, so (5, 5) is opaque blue and (1, 1) stays transparent.
    // This shows that the snapshot keeps the content's offset from the origin.
    EXPECT_EQ(target.getPixel32(5, 5), 0xFF0000FFu);
    EXPECT_EQ(target.getPixel32(1, 1), 0u);
}

TEST(DisplayObjectFactory, InvalidDataIsLoggedAndMakesNothing) {
    // Capturing starts before the factory exists, so that a message logged during construction is
    // caught too.
    testsupport::DebugCapture capture;
    DisplayObjectFactory factory{qob::Value(42)};
    // Type 0 means that no kind of resource matched. Construction still succeeds, so a caller has
    // to be ready for a null display object.
    EXPECT_EQ(factory.Type, 0u);
    EXPECT_EQ(factory.toDisplayObject(), nullptr);
    EXPECT_TRUE(capture.contains("Tried to make DisplayObjectFactory with invalid data: 42"));
}
