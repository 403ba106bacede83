// Images drawn on the headless context and read back: the four textured
// programs, mirroring, nine-slice layouts, pages that are still loading or
// failed, context loss, texture ownership, and the release of every bitmap
// the engine made.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoImage.h"
#include "kivo/texture/KivoTexturePage.h"
#include "kivo/texture/MemoryTextureLoader.h"
#include "kivo/texture/TextureBytes.h"
#include "runtime/WorkerPool.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/image/Inflate.h"
#include "runtime/image/PngWriter.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;

namespace {

constexpr uint32_t BG = 0xFF000000;

// A 4x4 bitmap: left half opaque red, right half fully transparent.
runtime::BitmapDataPtr halfRed() {
    auto b = std::make_shared<runtime::BitmapData>(4, 4, true, 0);
    b->fillRect(0, 0, 2, 4, 0xFFFF0000);
    return b;
}

// A 10x10 nine-slice picture: corners red, edges green, centre blue, with
// the slice rectangle (2, 2, 6, 6).
runtime::BitmapDataPtr frame10() {
    auto b = std::make_shared<runtime::BitmapData>(16, 16, true, 0);
    b->fillRect(0, 0, 10, 10, 0xFF00FF00);
    for (int x : {0, 8})
        for (int y : {0, 8}) b->fillRect(x, y, 2, 2, 0xFFFF0000);
    b->fillRect(2, 2, 6, 6, 0xFF0000FF);
    return b;
}

class KivoImageTest : public kivotest::StageFixture {
protected:
    void SetUp() override {
        kivotest::StageFixture::SetUp();
        stage->setBackgroundColor(0x000000);
    }
    // Runs frames until the worker results have been delivered.
    void settle() {
        runtime::WorkerPool::drain();
        frame();
    }
    KivoImagePtr show(const KivoTexturePtr& texture, double x, double y, double scale = 1) {
        auto image = std::make_shared<KivoImage>(texture, false);
        image->setX(x);
        image->setY(y);
        image->setScaleX(scale);
        image->setScaleY(scale);
        stage->addChild(image);
        return image;
    }
    // Columns of row y, from x0 to x1 inclusive, where the pixel is not the background.
    int paintedWidth(int y, int x0 = 0, int x1 = 63) {
        auto shot = stage->screenCapture();
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += shot->getPixel32(x, y) != BG;
        return n;
    }
};

// Both draw paths: batched runs and one call per image from the page's buffers.
class KivoImagePaths : public KivoImageTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KivoImageTest::SetUp();
        KivoBatch::Enabled = GetParam();
    }
    void TearDown() override {
        KivoBatch::Enabled = true;
        KivoImageTest::TearDown();
    }
};
INSTANTIATE_TEST_SUITE_P(Batched, KivoImagePaths, testing::Bool());

TEST_P(KivoImagePaths, FourTexturedProgramsDrawTheirColours) {
    auto p = std::make_shared<KivoTexturePage>(halfRed(), Rectangle{0, 0, 4, 4}, true, 1);
    auto texture = p->add("t", 0, 0, 4, 4);
    struct Case {
        uint32_t tint, highlight;
        double alpha;
        runtime::GpuProgram* (*program)(KivoStage&);
        uint32_t left;
    } cases[] = {
        {0xFFFFFF, 0, 1, KivoProgram::getTextured, 0xFFFF0000},
        {0xFFFFFF, 0, 0.5, KivoProgram::getTexturedMult, 0xFF800000},
        {0xFFFFFF, 0x0000FF, 1, KivoProgram::getTexturedAdd, 0xFFFF00FF},
        {0x808080, 0x00FF00, 1, KivoProgram::getTexturedMultAdd, 0xFF80FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tint << " " << c.highlight << " " << c.alpha);
        auto image = show(texture, 8, 8, 8);  // 32x32 on screen: left 16 red, right 16 clear
        image->setTint(c.tint);
        image->setHighlight(c.highlight);
        image->alpha = c.alpha;
        frame();
        EXPECT_EQ(image->program(), c.program(*stage));
        EXPECT_NEAR(int(pixel(10, 20) >> 16 & 0xFF), int(c.left >> 16 & 0xFF), 1);
        EXPECT_NEAR(int(pixel(10, 20) >> 8 & 0xFF), int(c.left >> 8 & 0xFF), 1);
        EXPECT_NEAR(int(pixel(10, 20) & 0xFF), int(c.left & 0xFF), 1);
        EXPECT_EQ(pixel(30, 20), BG);  // transparent texels keep what is below
        EXPECT_EQ(pixel(7, 20), BG);
        EXPECT_EQ(pixel(41, 20), BG);
        stage->removeChild(image.get());
    }
}

TEST_P(KivoImagePaths, MirroredImagesStayVisibleAndSizesFollowScale) {
    auto p = std::make_shared<KivoTexturePage>(halfRed(), Rectangle{0, 0, 4, 4}, true, 1);
    auto image = show(p->add("t", 0, 0, 4, 4, -2, 0), 32, 8, 8);  // registration point in the middle
    image->setScaleX(-8);                                         // the red half now lies right of x 32
    frame();
    EXPECT_EQ(pixel(40, 20), 0xFFFF0000u);
    EXPECT_EQ(pixel(24, 20), BG);
    image->setWidth(8);
    EXPECT_DOUBLE_EQ(image->scaleX(), 2);
    EXPECT_DOUBLE_EQ(image->width(), 8);
    TouchInfo info;
    // Held in locals: GCC 12's bool sanitizer misreads the temporary when the
    // virtual call sits inside the assertion macro.
    const bool insideLeftEdge = image->touchTest(info, -2, 0);
    const bool atRightEdge = image->touchTest(info, 2, 0);  // OffsetX + Width is outside
    EXPECT_TRUE(insideLeftEdge);
    EXPECT_FALSE(atRightEdge);
    EXPECT_EQ(*image->getLocalBounds(), (Rectangle{-2, 0, 4, 4}));
}

TEST_P(KivoImagePaths, NineSliceAtSmallAndLargeScales) {
    auto p = std::make_shared<KivoTexturePage>(frame10(), Rectangle{0, 0, 16, 16}, true, 1);
    auto texture = p->add("f", 0, 0, 10, 10, 0, 0, Rectangle{2, 2, 6, 6});
    auto big = show(texture, 4, 4, 3);  // 30 x 30: corners 2, edges stretched by 26/6
    ASSERT_TRUE(big->Use9Slice);
    frame();
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(6, 4), 0xFF00FF00u);
    EXPECT_EQ(pixel(31, 4), 0xFF00FF00u);
    EXPECT_EQ(pixel(32, 4), 0xFFFF0000u);
    EXPECT_EQ(pixel(33, 33), 0xFFFF0000u);
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(paintedWidth(20), 30);
    EXPECT_EQ(pixel(34, 20), BG);
    // At 0.3 the middle is skipped: the 2-pixel corners sit side by side.
    big->setScaleX(0.3);
    big->setScaleY(0.3);
    frame();
    EXPECT_EQ(paintedWidth(5), 4);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(pixel(x, 5), 0xFFFF0000u) << x;
    EXPECT_EQ(pixel(4, 8), BG);
}

TEST_P(KivoImagePaths, TexturesAddedAfterBindingDrawOnlyAfterTheRebuild) {
    auto p = std::make_shared<KivoTexturePage>(halfRed(), Rectangle{0, 0, 4, 4}, true, 1);
    auto first = show(p->add("t", 0, 0, 4, 4), 0, 0, 8);  // binds the page
    frame();
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
    auto late = show(p->add("late", 0, 0, 4, 4), 32, 32, 8);
    frame();
    EXPECT_EQ(pixel(36, 36), BG);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
    p->updateContentsAndRebind();
    settle();
    frame();
    EXPECT_EQ(pixel(36, 36), 0xFFFF0000u);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u);
}

// Tinted, translucent images at whole and half pixels draw the same colours
// batched (where a software rasteriser takes its fast path for plain
// textured rectangles) as drawn one call each through the image programs.
TEST_F(KivoImageTest, BatchedTintedImagesDrawTheColoursOfSingleDraws) {
    auto picture = std::make_shared<runtime::BitmapData>(8, 8, true, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t a = 0x80 + 0x10 * static_cast<uint32_t>(y);
            picture->setPixel32(x, y, a << 24 | (0x20u * static_cast<uint32_t>(x)) << 16 | 0x4000 | 0xC0);
        }
    }
    auto page = std::make_shared<KivoTexturePage>(picture, Rectangle{0, 0, 8, 8}, true, 1);
    auto texture = page->add("t", 0, 0, 8, 8);
    for (int i = 0; i < 16; ++i) {
        auto image = std::make_shared<KivoImage>(texture, true);
        image->setX(4 + (i % 4) * 14 + (i % 2) * 0.5);
        image->setY(4 + (i / 4) * 14 + (i / 8) * 0.5);
        image->setTint(i % 3 == 0 ? 0xFFFFFF : 0x80FF40);
        image->alpha = i % 2 ? 0.6 : 1;
        stage->addChild(image);
    }
    settle();
    frame();
    const auto batched = stage->screenCapture();
    KivoBatch::Enabled = false;
    frame();
    const auto single = stage->screenCapture();
    KivoBatch::Enabled = true;
    int worst = 0, painted = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t a = batched->getPixel32(x, y), b = single->getPixel32(x, y);
            painted += b != BG;
            for (int shift : {0, 8, 16}) {
                worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
            }
        }
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(painted, 16 * 50);
}

// An axis-aligned image that reaches out of the window is cut to it and
// shows the same pixels as 32 pixels further in, mirrored or not; an image
// wholly outside costs no draw.
TEST_F(KivoImageTest, ImagesReachingOutOfTheWindowAreCutToIt) {
    auto picture = std::make_shared<runtime::BitmapData>(16, 16, false, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture->setPixel32(x, y, 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x60);
        }
    }
    auto page = std::make_shared<KivoTexturePage>(picture, Rectangle{0, 0, 16, 16}, true, 1);
    auto texture = page->add("t", 0, 0, 16, 16);
    auto image = std::make_shared<KivoImage>(texture, true);
    image->setScaleY(2);
    stage->addChild(image);
    settle();
    struct Case {
        const char* what;
        double x, y, scaleX;
    } cases[] = {{"past the left and top edges", -6.5, -5.5, 2}, {"mirrored, past the left edge", 20.5, 4.25, -2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        image->setScaleX(k.scaleX);
        image->setX(k.x);
        image->setY(k.y);
        frame();
        const auto cut = stage->screenCapture();
        image->setX(k.x + 32);
        image->setY(k.y + 32);
        frame();
        const auto inside = stage->screenCapture();
        int worst = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint32_t a = cut->getPixel32(x, y), b = inside->getPixel32(x + 32, y + 32);
                for (int shift : {0, 8, 16}) {
                    worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
                }
            }
        }
        EXPECT_LE(worst, 2);
        EXPECT_NE(cut->getPixel32(1, 20), BG);
    }
    const auto drawsOfAFrame = [&] {
        frame();
        const int before = stage->Batch->drawCalls();
        frame();
        return stage->Batch->drawCalls() - before;
    };
    image->setX(10);
    const int withTheImage = drawsOfAFrame();
    image->setX(120);  // mirrored: from 88 to 120
    EXPECT_EQ(drawsOfAFrame(), withTheImage - 1);
}

// An image's clear margins are left out of its quad, and the picture stays
// the same to the pixel: smoothed, turned, scaled, translucent, and beside
// a lit neighbour on its page, whose side of the quad must stay whole.
TEST_F(KivoImageTest, ClearMarginsAreLeftOutAndThePictureStaysTheSame) {
    auto picture = std::make_shared<runtime::BitmapData>(32, 24, true, 0);
    picture->fillRect(5, 6, 5, 4, 0xC0806040);
    picture->setPixel32(11, 4, 0x40FFFFFF);
    picture->fillRect(16, 8, 16, 4, 0xFF00FF00);  // the neighbour
    auto page = std::make_shared<KivoTexturePage>(picture, Rectangle{0, 0, 32, 24}, true, 1);
    auto texture = page->add("sprite", 0, 0, 16, 16);
    auto image = std::make_shared<KivoImage>(texture, true);
    image->setX(30.3);
    image->setY(2.7);
    image->setScaleX(2.6);
    image->setScaleY(2.3);
    image->setRotation(17);
    image->alpha = 0.7;
    stage->addChild(image);
    settle();
    frame();
    EXPECT_FLOAT_EQ(texture->Visible.left, 4 / 16.f);
    EXPECT_FLOAT_EQ(texture->Visible.top, 3 / 16.f);
    EXPECT_FLOAT_EQ(texture->Visible.right, 1);
    EXPECT_FLOAT_EQ(texture->Visible.bottom, 13 / 16.f);
    const auto trimmed = stage->screenCapture();
    texture->Visible = VisibleArea{};
    frame();
    const auto whole = stage->screenCapture();
    int differing = 0, painted = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            differing += trimmed->getPixel32(x, y) != whole->getPixel32(x, y);
            painted += whole->getPixel32(x, y) != BG;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 100);
}

TEST_F(KivoImageTest, LoadingPagesDrawWhenTheirPixelsArrive) {
    auto picture = halfRed();
    auto png = std::make_shared<std::vector<uint8_t>>(runtime::PngWriter::encode(*picture));
    auto p = std::make_shared<KivoTexturePage>(std::make_shared<TextureBytes>(png, 0, png->size()),
                                               Rectangle{0, 0, 4, 4}, true, 1);
    auto image = show(p->add("t", 0, 0, 4, 4), 8, 8, 8);
    frame();  // decoding runs on a worker: nothing drawn yet, nothing raised
    EXPECT_TRUE(image->canRender);
    settle();
    EXPECT_EQ(pixel(10, 20), 0xFFFF0000u);
}

TEST_F(KivoImageTest, BadPixelsLogAndDrawNothing) {
    auto picture = halfRed();
    std::vector<uint8_t> good = runtime::PngWriter::encode(*picture);
    auto truncated = std::make_shared<std::vector<uint8_t>>(good.begin(), good.begin() + good.size() / 2);
    auto garbage = std::make_shared<std::vector<uint8_t>>(200, 0x5A);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
    auto shortDeflate = std::make_shared<std::vector<uint8_t>>(runtime::Inflate::deflateRaw(pixels.data(), 32));
    auto fullDeflate =
        std::make_shared<std::vector<uint8_t>>(runtime::Inflate::deflateRaw(pixels.data(), pixels.size()));
    const TextureSource sources[] = {
        std::make_shared<TextureBytes>(truncated, 0, truncated->size()),
        std::make_shared<TextureBytes>(garbage, 0, garbage->size()),
        std::make_shared<TextureBytes>(garbage, 150, 100),  // range past the end
        std::string("/nonexistent/picture.png"),
        std::make_shared<MemoryTextureLoader>(shortDeflate, 0, shortDeflate->size(), 4, 4, "bgra"),
        std::make_shared<MemoryTextureLoader>(fullDeflate, 0, fullDeflate->size(), 8, 4, "bgra"),
        std::make_shared<MemoryTextureLoader>(fullDeflate, 0, fullDeflate->size(), 4, 4, "compressed"),
    };
    for (const TextureSource& source : sources) {
        SCOPED_TRACE(source.toString());
        testsupport::DebugCapture log;
        auto p = std::make_shared<KivoTexturePage>(source, Rectangle{0, 0, 4, 4}, true, 1);
        auto image = show(p->add("t", 0, 0, 4, 4), 8, 8, 8);
        settle();
        EXPECT_TRUE(log.contains("Error loading texture image: "));
        ASSERT_TRUE(p->Bindings[0]);
        EXPECT_EQ(p->Bindings[0]->MyTexture, nullptr);
        EXPECT_EQ(pixel(10, 20), BG);
        EXPECT_TRUE(image->canRender);
        stage->removeChild(image.get());
    }
    // The same loader with the right stream draws white.
    auto ok = std::make_shared<KivoTexturePage>(
        std::make_shared<MemoryTextureLoader>(fullDeflate, 0, fullDeflate->size(), 4, 4, "bgra"), Rectangle{0, 0, 4, 4},
        true, 1);
    show(ok->add("t", 0, 0, 4, 4), 8, 8, 8);
    frame();
    EXPECT_EQ(pixel(10, 20), 0xFFFFFFFFu);
}

TEST_F(KivoImageTest, ContextLossRebindsPagesAndImages) {
    auto p = std::make_shared<KivoTexturePage>(halfRed(), Rectangle{0, 0, 4, 4}, true, 1);
    auto image = show(p->add("t", 0, 0, 4, 4), 8, 8, 8);
    frame();
    auto before = p->Bindings[0];
    stage->loseContext();
    frame();  // the new context arrives at the frame start and everything binds again
    frame();
    ASSERT_TRUE(p->Bindings[0]);
    EXPECT_NE(p->Bindings[0], before);
    ASSERT_TRUE(p->Bindings[0]->MyTexture);
    EXPECT_TRUE(p->Bindings[0]->MyTexture->valid());
    EXPECT_EQ(pixel(10, 20), 0xFFFF0000u);
    EXPECT_EQ(stage->AllTextures.size(), 1u);
}

TEST_F(KivoImageTest, OwningImagesReleaseTheirPageOnDetach) {
    auto shape = std::make_shared<runtime::Shape>();
    shape->graphics().beginFill(0x00FF00);
    shape->graphics().drawRect(-3, -3, 6, 6);
    auto image = KivoImage::fromDisplayObject(shape);
    image->setX(20);
    image->setY(20);
    stage->addChild(image);
    frame();
    EXPECT_EQ(pixel(17, 17), 0xFF00FF00u);  // the content keeps its origin
    EXPECT_EQ(pixel(16, 20), BG);
    std::weak_ptr<KivoTexturePage> page = image->Texture->Page->shared_from_this();
    stage->removeChild(image.get());
    EXPECT_EQ(image->Texture, nullptr);
    EXPECT_FALSE(image->TextureOwner);
    EXPECT_TRUE(page.expired());
    EXPECT_TRUE(stage->AllTextures.empty());
    // A page with no textures binds without buffers.
    auto empty = std::make_shared<KivoTexturePage>(halfRed(), Rectangle{0, 0, 4, 4}, true, 1);
    auto binding = empty->bind(*stage);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->Vertexes, nullptr);
    EXPECT_EQ(binding->Indexes, nullptr);
}

TEST_F(KivoImageTest, EveryBitmapTheEngineMadeIsReleasedOnce) {
    auto exact = halfRed();                                       // 4x4: used as it is
    auto display = std::make_shared<runtime::Bitmap>(halfRed());  // caller's bitmap inside a display
    auto png = std::make_shared<std::vector<uint8_t>>(runtime::PngWriter::encode(*halfRed()));
    // Its own name, so copies of this test running at once do not share it.
    const std::string path = testing::TempDir() + "kivo_image_test_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(runtime::PngWriter::write(*halfRed(), path));
    auto redShape = std::make_shared<runtime::Shape>();
    redShape->graphics().beginFill(0xFF0000);
    redShape->graphics().drawRect(0, 0, 2, 4);
    struct Case {
        const char* what;
        TextureSource source;
        double width;  // page area; 8 needs a larger copy of the 4x4 picture
        uint64_t released;
    } cases[] = {
        {"caller's bitmap", exact, 4, 0},
        {"caller's bitmap, resized", exact, 8, 1},  // the target
        {"bitmap display", display, 4, 0},
        {"function", TextureSourceFunction([] { return TextureSource(halfRed()); }), 4, 1},
        {"function, resized", TextureSourceFunction([] { return TextureSource(halfRed()); }), 8, 2},
        {"bytes", std::make_shared<TextureBytes>(png, 0, png->size()), 4, 1},
        {"bytes, resized", std::make_shared<TextureBytes>(png, 0, png->size()), 8, 2},
        {"path", path, 4, 1},
        {"vector shape", redShape, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = runtime::BitmapData::disposeCount();
        auto p = std::make_shared<KivoTexturePage>(c.source, Rectangle{0, 0, c.width, 4}, true, 1);
        auto image = show(p->add("t", 0, 0, 2, 4), 8, 8, 8);
        settle();
        ASSERT_TRUE(p->Bindings[0]->MyTexture);
        EXPECT_EQ(pixel(10, 20), 0xFFFF0000u);
        stage->removeChild(image.get());
        p->updateContents();  // a refresh releases its own bitmaps too
        settle();
        EXPECT_EQ(runtime::BitmapData::disposeCount() - before, 2 * c.released);
        p->dispose();
    }
    EXPECT_FALSE(exact->disposed());
    EXPECT_FALSE(display->bitmapData()->disposed());
}

}  // namespace
