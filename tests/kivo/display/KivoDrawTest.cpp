// Quads and programs drawn on the headless context and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/image/BitmapData.h"
#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"
#include "tests/kivo/StageFixture.h"
#include "tests/support/TestSupport.h"

using namespace kivo;
using gputest::channel;

namespace {

// Scenes are built on a 64x64 stage from quads, containers and images, drawn, and checked through
// pixels read back as 0xAARRGGBB. Two tests go below the stage instead: they fill vertex and index
// buffers by hand, set the program, streams and constants on the stage's GPU context, and draw
// with them directly. The batching tests also compare draw-call counts taken before and after a
// frame, so they catch a run that splits or merges wrongly even when the picture is right. The
// batch's page limit is a static setting that outlives a test, so the code that changes it also
// puts it back.
class Throwing : public KivoObject {
public:
    // Raises on being drawn, which lets a test see what the parent container does with a child
    // that fails in mid-frame.
    void render(const Affine2D&, double) override { throw runtime::Error("broken"); }
};

using KivoDraw = kivotest::StageFixture;

TEST_F(KivoDraw, BackgroundAndQuadColours) {
    stage->setBackgroundColor(0x3752FE);
    EXPECT_EQ(pixel(63, 63), 0xFF3752FEu);
    auto red = quad(0, 0, 32, 32, 0xFF0000);
    auto nested = std::make_shared<KivoObjectContainer>();
    nested->setX(32);
    nested->setTint(0x00FF00);  // multiplies: white becomes green
    stage->addChild(nested);
    auto white = quad(0, 0, 32, 32, 0xFFFFFF, nested.get());
    auto lit = quad(0, 32, 32, 32, 0x000000);
    // Highlight adds where tint multiplies: black plus 0x0000FF is blue, while a multiplying tint
    // would have left the quad black.
    lit->setHighlight(0x0000FF);
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(40, 5), 0xFF00FF00u);
    EXPECT_EQ(pixel(5, 40), 0xFF0000FFu);
    EXPECT_EQ(pixel(31, 31), 0xFFFF0000u);  // last pixel inside
    // Lies outside the three 32x32 quads, so the background must still show there.
    EXPECT_EQ(pixel(40, 40), 0xFF3752FEu);
}

TEST_F(KivoDraw, TransparentBlackDarkensByFortyPercent) {
    stage->setBackgroundColor(0xFFFFFF);
    auto shade = quad(0, 0, 64, 64, 0x000000);
    // Black at alpha 0.4 leaves 0.6 of the white below: 255 * 0.6 = 153 in each colour channel.
    shade->alpha = 0.4;
    const uint32_t p = pixel(10, 10);
    EXPECT_NEAR(channel(p, 16), 153, 1);
    EXPECT_NEAR(channel(p, 0), 153, 1);
    shade->alpha = 0;  // skipped by its container
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFFFu);
}

TEST_F(KivoDraw, MirroredAndRotatedQuadsAreDrawn) {
    auto mirrored = quad(40, 0, 32, 16, 0xFF0000);
    // A negative scale on one axis reverses the winding of the quad's triangles, so back-face
    // culling would drop them unless the drawing allows for it.
    mirrored->setScaleX(-1);  // spans x 8..40
    auto turned = quad(30, 30, 20, 10, 0x00FF00);
    // The turn is about the quad's own origin and takes (x, y) to (-y, x), so the 20x10 quad
    // reaches 10 to the left of x 30 and 20 down from y 30.
    turned->setRotation(90);  // spans x 20..30, y 30..50
    auto flippedParent = std::make_shared<KivoObjectContainer>();
    flippedParent->setScaleY(-1);
    flippedParent->setY(64);
    stage->addChild(flippedParent);
    auto inFlipped = quad(50, 0, 10, 10, 0x0000FF, flippedParent.get());  // y 54..64
    EXPECT_EQ(pixel(20, 8), 0xFFFF0000u);
    // Inside the area the quad would cover without mirroring (x from 40), so it shows that the
    // quad moved and was not drawn twice. The check at (35, 32) does the same for the turned one.
    EXPECT_EQ(pixel(45, 8), 0xFF000000u);
    EXPECT_EQ(pixel(25, 40), 0xFF00FF00u);
    EXPECT_EQ(pixel(35, 32), 0xFF000000u);
    EXPECT_EQ(pixel(55, 60), 0xFF0000FFu);
}

TEST_F(KivoDraw, AFailedChildIsHiddenAndItsSiblingsStillDraw) {
    testsupport::DebugCapture capture;
    auto bad = std::make_shared<Throwing>();
    // Added ahead of the good quad, so the white pixel proves that the container went on to later
    // children after the exception.
    stage->addChild(bad);
    auto good = quad(0, 0, 8, 8, 0xFFFFFF);
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_FALSE(bad->canRender);
    EXPECT_TRUE(capture.contains("Excpetion rendering child: Error: broken"));
}

TEST_F(KivoDraw, SetSizeKeepsBuffersForTheSameSize) {
    auto q = quad(0, 0, 10, 10, 0xFFFFFF);
    auto* before = q->VertBuffer.get();
    q->setSize(10, 10);
    EXPECT_EQ(q->VertBuffer.get(), before);
    q->setSize(20, 10);
    // x 15 lies beyond the old width of 10, so white here means the geometry was rebuilt for the
    // new size.
    EXPECT_EQ(pixel(15, 5), 0xFFFFFFFFu);
    stage->removeChild(q.get());
    // The test still holds the quad, so the buffer is gone because of the removal from the stage
    // and not because the quad was destroyed.
    EXPECT_FALSE(q->VertBuffer);
}

TEST_F(KivoDraw, AfterALostContextTheSamePictureReturns) {
    stage->setBackgroundColor(0x203040);
    auto a = quad(4, 4, 30, 20, 0xFF8000);
    // The slanted edges and the half-transparent quad over them make the byte comparison below
    // cover blending and edge pixels as well as flat areas.
    a->setRotation(15);
    auto b = quad(20, 20, 40, 40, 0x000000);
    b->alpha = 0.5;
    auto before = stage->screenCapture();
    auto* oldBuffer = a->VertBuffer.get();
    stage->loseContext();
    // The quad still holds its buffer object after the loss, but that object reports itself
    // invalid until a frame binds the tree again.
    EXPECT_FALSE(a->VertBuffer->valid());
    frame();  // routing frame: the new context arrives at its start, the tree rebinds
    EXPECT_NE(a->VertBuffer.get(), oldBuffer);
    EXPECT_TRUE(a->VertBuffer->valid());
    auto after = stage->screenCapture();
    // Must stop the test on a mismatch: the memcmp takes its length from the first capture and
    // would read past the end of a shorter second one.
    ASSERT_EQ(before->byteSize(), after->byteSize());
    EXPECT_EQ(0, std::memcmp(before->pixels(), after->pixels(), before->byteSize()));
}

TEST_F(KivoDraw, ProgramsAreCachedPerStageUntilDisposed) {
    runtime::GpuProgram* first = KivoProgram::getTextured(*stage);
    EXPECT_EQ(KivoProgram::getTextured(*stage), first);
    auto keep = stage->Context->createProgram();  // so the next program cannot reuse the address by chance
    KivoProgram::dispose(*stage);
    runtime::GpuProgram* second = KivoProgram::getTextured(*stage);
    EXPECT_TRUE(second->linked());
    // These getters share one signature, so the list can hold them as plain function pointers.
    // They run after the dispose, so each must give a linked program from then on.
    for (auto get : {&KivoProgram::getSolidColor, &KivoProgram::getTexturedMult, &KivoProgram::getTexturedAdd,
                     &KivoProgram::getTexturedMultAdd, &KivoProgram::getParticle, &KivoProgram::getParticleAdd}) {
        EXPECT_TRUE(get(*stage)->linked());
    }
}

// A 1x1 texture of one premultiplied texel (bytes B, G, R, A).
std::shared_ptr<runtime::GpuTexture> texel(runtime::GpuContext& c, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    auto t = c.createTexture(1, 1, runtime::TextureFormat::BGRA);
    const uint8_t bytes[4] = {b, g, r, a};
    t->uploadFromBytes(bytes, 4);
    return t;
}

TEST_F(KivoDraw, TexturedAddScalesTheAddColourByTexelAlpha) {
    runtime::GpuContext& c = *stage->Context;
    auto texture = texel(c, 64, 64, 64, 128);  // (0.25, 0.25, 0.25) at alpha 0.5
    // Four floats a vertex: x, y, then u, v. The quad covers the whole 64x64 stage and the texture
    // once.
    const float v[] = {0, 0, 0, 0, 64, 0, 1, 0, 64, 64, 1, 1, 0, 64, 0, 1};
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    auto vb = c.createVertexBuffer(4, 4);
    vb->uploadFromVector(v, 0, 4);
    auto ib = c.createIndexBuffer(6);
    ib->uploadFromVector(idx, 0, 6);
    c.clear(0, 0, 0, 0);
    // ONE and ZERO write the program's output unchanged, so the alpha read back is the program's
    // own and not a mix with the cleared target.
    c.setBlendFactors(runtime::BlendFactor::ONE, runtime::BlendFactor::ZERO);
    c.setCulling(runtime::TriangleFace::BACK);
    c.setProgram(KivoProgram::getTexturedAdd(*stage));
    c.setTextureAt(0, texture.get());
    // Both streams read the same buffer: position from float 0 and texture coordinates from float
    // 2, two floats each.
    c.setVertexBufferAt(0, vb.get(), 0, 2);
    c.setVertexBufferAt(1, vb.get(), 2, 2);
    float mv[16];
    stage->ModelView.toRegisters(mv);
    c.setProgramConstants(runtime::ProgramType::VERTEX, 0, mv, 4);
    // The add colour is scaled by the texel's alpha: 64 + 255 * 128/255 = 192. Added unscaled, it
    // would saturate at 255. Its own alpha of 0 leaves the texel's 128 as it is.
    const float add[] = {1, 1, 1, 0};
    c.setProgramConstants(runtime::ProgramType::FRAGMENT, 1, add, 1);
    c.drawTriangles(*ib);
    const uint32_t p = gputest::pixelAt(c, 30, 30);
    EXPECT_NEAR(channel(p, 16), 192, 1);  // 0.75
    EXPECT_NEAR(channel(p, 0), 192, 1);
    EXPECT_NEAR(channel(p, 24), 128, 1);
}

TEST_F(KivoDraw, ParticlesAreDrawnAtAgesZeroAndOneOnly) {
    runtime::GpuContext& c = *stage->Context;
    auto white = texel(c, 255, 255, 255, 255);
    // Four particles, 8x8 each at x = 4, 20, 36, 52; birth times give ages 0, 1, 1.01, -0.01 at now 0.5.
    const float births[] = {0.5f, -0.5f, -0.51f, 0.51f};
    std::vector<float> v;
    std::vector<uint16_t> idx;
    for (int p = 0; p < 4; ++p) {
        const float x = 4.0f + 16 * p;
        const float corners[4][2] = {{x, 4}, {x + 8, 4}, {x + 8, 12}, {x, 12}};
        for (auto& corner : corners) {
            // 21 floats a vertex, which the stream setup below must match: five groups of four at
            // offsets 0, 4, 8, 12 and 16, then the birth time alone at 20. The corner position
            // opens the second group.
            const float vertex[21] = {0, 0, 0, 0, corner[0], corner[1], 0, 0, 1, 1,        1,
                                      1, 0, 0, 0, 0,         0,         0, 0, 0, births[p]};
            v.insert(v.end(), vertex, vertex + 21);
        }
        // Indices count from the start of the whole buffer, so each particle shifts the quad
        // pattern by its four vertices: the last one uses 12 to 15.
        const uint16_t b = static_cast<uint16_t>(p * 4);
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<uint16_t>(b + i));
    }
    auto vb = c.createVertexBuffer(16, 21);
    vb->uploadFromVector(v.data(), 0, 16);
    auto ib = c.createIndexBuffer(24);
    ib->uploadFromVector(idx.data(), 0, 24);
    // Opaque black, so a particle that is left out reads back as exactly 0xFF000000.
    c.clear(0, 0, 0, 1);
    c.setBlendFactors(runtime::BlendFactor::ONE, runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    c.setCulling(runtime::TriangleFace::NONE);
    c.setProgram(KivoProgram::getParticle(*stage));
    c.setTextureAt(0, white.get());
    for (int a = 0; a < 5; ++a) c.setVertexBufferAt(a, vb.get(), a * 4, 4);
    c.setVertexBufferAt(5, vb.get(), 20, 1);
    // Six registers of four floats: the matrix fills the first 16 and the time block the remaining
    // 8, beginning with the current time, 0.5.
    float constants[24];
    stage->ModelView.toRegisters(constants);
    const float time[8] = {0.5f, 0, 1, 0, 1, 1, 1, 1};
    std::copy(time, time + 8, constants + 16);
    c.setProgramConstants(runtime::ProgramType::VERTEX, 0, constants, 6);
    c.drawTriangles(*ib);
    // The samples sit at the particles' centres, x + 4. Both ends of the age range count as alive,
    // and a hundredth beyond either end does not.
    EXPECT_EQ(gputest::pixelAt(c, 8, 8), 0xFFFFFFFFu);   // age 0
    EXPECT_EQ(gputest::pixelAt(c, 24, 8), 0xFFFFFFFFu);  // age 1
    EXPECT_EQ(gputest::pixelAt(c, 40, 8), 0xFF000000u);  // age 1.01
    EXPECT_EQ(gputest::pixelAt(c, 56, 8), 0xFF000000u);  // age -0.01
    // Clears the six streams set above before the local vertex buffer goes out of scope.
    for (int a = 0; a < 6; ++a) c.setVertexBufferAt(a, nullptr);
}

}  // namespace

TEST_F(KivoDraw, OneQuadMoreThanTheBatchHoldsIsDrawnInASecondRun) {
    // Every pixel its own quad, red and green by turn, filling the batch
    // exactly; then one more, blue, on top.
    ASSERT_EQ(KivoBatch::MAX_QUADS, 64 * 64);
    std::vector<KivoQuadPtr> quads;
    for (int i = 0; i < KivoBatch::MAX_QUADS; ++i) {
        // A row holds 64 quads, an even number, so the colour follows the column: even columns are
        // red and odd ones green in all rows.
        auto q = std::make_shared<KivoQuad>(1, 1, i % 2 ? 0x00FF00 : 0xFF0000);
        q->setX(i % 64);
        q->setY(i / 64);
        stage->addChild(q);
        quads.push_back(q);
    }
    auto extra = std::make_shared<KivoQuad>(8, 8, 0x0000FF);
    extra->setX(20);
    extra->setY(20);
    stage->addChild(extra);
    stage->draw();
    ASSERT_TRUE(stage->Batch);
    // The counter keeps running across frames, so the calls of one frame are the difference around
    // a single draw. The draw before it makes sure that the batch exists.
    const int callsBefore = stage->Batch->drawCalls();
    stage->draw();
    EXPECT_EQ(stage->Batch->drawCalls() - callsBefore, 2);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(62, 63), 0xFFFF0000u);
    EXPECT_EQ(pixel(63, 63), 0xFF00FF00u);  // the last quad that fits the first run
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu);  // the one that did not
    EXPECT_EQ(pixel(27, 27), 0xFF0000FFu);
    // First pixel past the blue quad, which covers 20 to 27. Column 28 is even, so red shows.
    EXPECT_EQ(pixel(28, 28), 0xFFFF0000u);
}

// Images on several pages share a run while the pages fit the batch's slots
// and nothing else differs; the picture is the same as with one page a run.
TEST_F(KivoDraw, ImagesOnAlternatingPagesShareARun) {
    auto pageOf = [](uint32_t argb, bool transparent) {
        auto bitmap = std::make_shared<runtime::BitmapData>(8, 8, true, argb);
        auto page = std::make_shared<KivoTexturePage>(bitmap, Rectangle{0, 0, 8, 8}, transparent, 1);
        return std::make_pair(page, page->add("cell", 0, 0, 8, 8, 0, 0));
    };
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0x80000080, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // Images are given the texture alone, and this list keeps the pages alive through all the
    // cases.
    std::vector<std::pair<std::shared_ptr<KivoTexturePage>, KivoTexturePtr>> pages;
    // Only the last colour, page 5, is made opaque. Page 2 is half transparent, so a wrong drawing
    // order would change the blended result where images overlap.
    for (uint32_t c : colours) pages.push_back(pageOf(c, c != 0xFFFF00FF));
    // With four slots, the order 0, 1, 2, 3, 4, 0 breaks at page 4: the first run takes four
    // images and the second takes pages 4 and 0, so two draws. In 0, 5, 0 the pages would fit, but
    // the blending changes before and after page 5, so three draws.
    struct Case {
        const char* what;
        std::vector<int> order;  // page of each image, left to right, top to bottom
        int maxPages, draws;
    } cases[] = {
        {"two pages by turn", {0, 1, 0, 1, 0, 1}, 4, 1},
        {"two pages by turn, one page a run", {0, 1, 0, 1, 0, 1}, 1, 6},
        {"four pages fill the slots", {0, 1, 2, 3, 3, 2, 1, 0}, 4, 1},
        {"a fifth page starts a run", {0, 1, 2, 3, 4, 0}, 4, 2},
        {"an opaque page blends otherwise", {0, 5, 0}, 4, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<KivoImagePtr> images;
        for (size_t i = 0; i < k.order.size(); ++i) {
            auto image = std::make_shared<KivoImage>(pages[static_cast<size_t>(k.order[i])].second);
            // The images are 8 wide and 6 apart, so neighbours share two columns.
            image->setX(static_cast<double>(i % 8) * 6);  // overlapping: the order shows
            image->setY(static_cast<double>(i / 8) * 10);
            stage->addChild(image);
            images.push_back(image);
        }
        // One page a run gives the reference picture that the shared runs must match byte for
        // byte.
        KivoBatch::MaxPages = 1;
        stage->draw();
        const runtime::BitmapDataPtr onePageARun = stage->screenCapture();
        KivoBatch::MaxPages = k.maxPages;
        stage->draw();
        const int before = stage->Batch->drawCalls();
        stage->draw();
        EXPECT_EQ(stage->Batch->drawCalls() - before, k.draws);
        const runtime::BitmapDataPtr shared = stage->screenCapture();
        EXPECT_EQ(std::memcmp(onePageARun->pixels(), shared->pixels(), 64 * 64 * 4), 0);
        // Where an opaque image is not overlapped by the next, it shows its own page.
        for (size_t i = 0; i < k.order.size() && i < 8; ++i) {
            const uint32_t colour = colours[static_cast<size_t>(k.order[i])];
            // A translucent image is blended with what lies below, so its pixels need not equal
            // the page's colour.
            if (colour >> 24 != 0xFF) continue;
            // Column i * 6 + 1 is also covered by the image before, which ends at i * 6 + 2, so
            // this checks that the later image lies on top.
            EXPECT_EQ(shared->getPixel32(static_cast<int>(i) * 6 + 1, 1), colour) << i;
        }
        // Empties the stage so that the next case counts its own images alone.
        for (auto& image : images) stage->removeChild(image.get());
    }
    // Left to the batch, the limit follows the driver.
    KivoBatch::MaxPages = KivoBatch::AUTOMATIC;
    std::vector<KivoImagePtr> images;
    for (int i = 0; i < 6; ++i) {
        images.push_back(std::make_shared<KivoImage>(pages[static_cast<size_t>(i % 2)].second));
        stage->addChild(images.back());
    }
    stage->draw();
    const int before = stage->Batch->drawCalls();
    stage->draw();
    // Six images alternate between two pages: a software rasteriser gets one page a run and so six
    // draws, while otherwise both pages fit in one.
    EXPECT_EQ(stage->Batch->drawCalls() - before, stage->Context->softwareRasteriser() ? 6 : 1);
    for (auto& image : images) stage->removeChild(image.get());
}
