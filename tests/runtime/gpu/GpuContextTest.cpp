// The GPU interface drawing for real on the headless context.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runtime/Error.h"
#include "runtime/gpu/GpuErrorEvent.h"
#include "runtime/ScreenCapture.h"
#include "tests/runtime/gpu/HeadlessGpu.h"

using namespace runtime;
using gputest::channel;
using gputest::pixelAt;

namespace {

// Shared ownership keeps both buffers alive as long as the Geometry. drawSolid hands the context a
// raw vertex buffer pointer, so the Geometry has to stay in scope until its draws are done.
struct Geometry {
    std::shared_ptr<GpuVertexBuffer> vertices;
    std::shared_ptr<GpuIndexBuffer> indices;
};

// Two triangles in clip space: the quad (x0,y0)-(x1,y1), wound clockwise on
// screen (y up in clip space, so clockwise means top-left, top-right, bottom-right).
Geometry quad(GpuContext& c, float x0, float y0, float x1, float y1, bool reversed = false) {
    // Corners 0 to 3 are top-left, top-right, bottom-right and bottom-left, two floats each.
    const float v[] = {x0, y1, x1, y1, x1, y0, x0, y0};
    const uint16_t cw[] = {0, 1, 2, 0, 2, 3};
    // Swapping the last two indices of both triangles turns the winding round and leaves the
    // corners where they are.
    const uint16_t ccw[] = {0, 2, 1, 0, 3, 2};
    Geometry g{c.createVertexBuffer(4, 2), c.createIndexBuffer(6)};
    g.vertices->uploadFromVector(v, 0, 4);
    g.indices->uploadFromVector(reversed ? ccw : cw, 0, 6);
    return g;
}

// Shaders that don't compile make upload throw, so a test that gets a program back can draw with
// it.
std::shared_ptr<GpuProgram> solidProgram(GpuContext& c) {
    auto program = c.createProgram();
    program->upload(gputest::kSolidVertex, gputest::kSolidFragment);
    return program;
}

// Binds the program, the vertices and the constants, then draws. Culling and blending are left as
// the caller set them. Constants are counted in groups of four floats: the identity matrix takes
// four, the colour one.
void drawSolid(GpuContext& c, GpuProgram& p, Geometry& g, const float rgba[4]) {
    c.setProgram(&p);
    c.setVertexBufferAt(0, g.vertices.get(), 0, 2);
    c.setProgramConstants(ProgramType::VERTEX, 0, gputest::kIdentity, 4);
    c.setProgramConstants(ProgramType::FRAGMENT, 0, rgba, 1);
    c.drawTriangles(*g.indices);
}

// Runs one frame and returns the window as composited at its end. The hook
// stays installed for the rest of the process, so it reaches only statics.
BitmapDataPtr compositedFrame() {
    // The static initialiser runs on the first call, so the hook is added once and not again for
    // later frames. The wanted flag limits the capture to frames run from here, and resetting shot
    // means that a frame without a capture gives null and not the previous picture.
    static bool wanted = false;
    static BitmapDataPtr shot;
    static const bool installed = [] {
        NativeApp::get().addFrameEndHook([] {
            if (wanted) shot = ScreenCapture::captureWindow();
        });
        return true;
    }();
    (void)installed;
    wanted = true;
    shot.reset();
    NativeApp::get().runFrame();
    wanted = false;
    return shot;
}

}  // namespace

// Releasing first makes the test start without a context, whatever ran before. The request itself
// neither creates the context nor sends the event; both happen during the next runFrame.
TEST(GpuContext, ContextArrivesOnALaterFrameAndClears) {
    gputest::startHeadless();
    GpuLayer& layer = GpuLayer::layer(0);
    layer.releaseContext();
    int created = 0;
    auto onCreate = makeListener([&](Event&) { ++created; });
    layer.addEventListener(GpuLayer::CONTEXT_CREATE, onCreate);
    layer.requestContext();
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(layer.context());
    NativeApp::get().runFrame();
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(layer.context());
    // The listener refers to a local counter and the layer outlives this test, so it has to go
    // before the counter does.
    layer.removeEventListener(GpuLayer::CONTEXT_CREATE, onCreate);

    GpuContext& c = *layer.context();
    EXPECT_THROW(c.clear(), Error);  // no back buffer yet
    c.configureBackBuffer(32, 16, 0, true);
    // Channels are passed as fractions of 255, so 0x37 / 255.0 is stored as 0x37 again, and
    // pixelAt gives the bytes back as alpha, red, green, blue. The two pixels are opposite corners
    // of the 32x16 buffer.
    c.clear(0x37 / 255.0, 0x52 / 255.0, 0xFE / 255.0, 1);
    EXPECT_EQ(pixelAt(c, 0, 0), 0xFF3752FEu);
    EXPECT_EQ(pixelAt(c, 31, 15), 0xFF3752FEu);
}

TEST(GpuContext, DrawsTrianglesWithCullingAndIndexOffsets) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    auto program = solidProgram(*c);
    // The quads fill the left and right halves and are wound in opposite directions, so one
    // culling mode keeps the one and drops the other.
    Geometry left = quad(*c, -1, -1, 0, 1);
    Geometry right = quad(*c, 0, -1, 1, 1, true);
    const float red[] = {1, 0, 0, 1};
    const float green[] = {0, 1, 0, 1};
    c->clear(0, 0, 0, 1);
    c->setCulling(TriangleFace::BACK);
    drawSolid(*c, *program, left, red);
    drawSolid(*c, *program, right, green);  // wound the other way: culled
    EXPECT_EQ(pixelAt(*c, 10, 32), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(*c, 50, 32), 0xFF000000u);

    // There is no clear in between: the right half is still black from the culled draw, and the
    // green has to come from this one.
    c->setCulling(TriangleFace::FRONT);
    drawSolid(*c, *program, right, green);
    EXPECT_EQ(pixelAt(*c, 50, 32), 0xFF00FF00u);

    // Only the second triangle (top-left, bottom-right, bottom-left) from index 3.
    c->setCulling(TriangleFace::NONE);
    c->clear(0, 0, 0, 1);
    c->setProgram(program.get());
    c->setVertexBufferAt(0, left.vertices.get(), 0, 2);
    // The vertex constants aren't set again here; they are still those of the drawSolid calls
    // above.
    c->setProgramConstants(ProgramType::FRAGMENT, 0, red, 1);
    c->drawTriangles(*left.indices, 3, 1);
    EXPECT_EQ(pixelAt(*c, 2, 60), 0xFFFF0000u);  // bottom-left corner
    EXPECT_EQ(pixelAt(*c, 28, 4), 0xFF000000u);  // top-right corner: first triangle only
    // Starting at index 3 of 6 leaves room for one triangle; two would need indices up to 8.
    EXPECT_THROW(c->drawTriangles(*left.indices, 3, 2), RangeError);
}

TEST(GpuContext, PremultipliedBlending) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    auto program = solidProgram(*c);
    Geometry all = quad(*c, -1, -1, 1, 1);
    c->clear(1, 1, 1, 1);
    // The result is the source plus the target times one minus the source alpha. Black at 0.4 over
    // white gives 0 + 255 * 0.6 = 153, with 1 allowed for rounding.
    c->setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    const float black40[] = {0, 0, 0, 0.4f};
    drawSolid(*c, *program, all, black40);
    const uint32_t p = pixelAt(*c, 5, 5);
    EXPECT_NEAR(channel(p, 16), 153, 1);
    EXPECT_NEAR(channel(p, 8), 153, 1);
    EXPECT_NEAR(channel(p, 0), 153, 1);
}

// The program, the quad and the sampler state are bound once, and the three textures then take
// turns in slot 0.
TEST(GpuContext, BgraAndCompressedTextures) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    auto program = c->createProgram();
    program->upload(
        "#version 300 es\nin vec4 va0;\nin vec4 va1;\nout vec2 uv;\n"
        "void main() { uv = va1.xy; gl_Position = vec4(va0.xy, 0.0, 1.0); }\n",
        "#version 300 es\nprecision highp float;\nuniform sampler2D fs0;\nin vec2 uv;\nout vec4 color;\n"
        "void main() { color = texture(fs0, uv); }\n");
    // Full-screen quad; v = 0 is the texture's top row.
    const float v[] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    auto vb = c->createVertexBuffer(4, 4);
    vb->uploadFromVector(v, 0, 4);
    auto ib = c->createIndexBuffer(6);
    ib->uploadFromVector(idx, 0, 6);
    c->setProgram(program.get());
    // Both attributes come from one buffer with four floats a vertex: the position starts at float
    // 0, the texture coordinates at float 2.
    c->setVertexBufferAt(0, vb.get(), 0, 2);
    c->setVertexBufferAt(1, vb.get(), 2, 2);
    // Nearest filtering without mipmaps makes a quarter of the target show one texel unmixed, so
    // the colours can be compared exactly.
    c->setSamplerStateAt(0, TextureWrap::CLAMP, TextureFilter::NEAREST, MipFilter::MIPNONE);

    // 2x2 BGRA: top row blue, red; bottom row green, half-transparent white (premultiplied).
    BitmapData bitmap(2, 2, true, 0);
    bitmap.setPixel32(0, 0, 0xFF0000FF);
    bitmap.setPixel32(1, 0, 0xFFFF0000);
    bitmap.setPixel32(0, 1, 0xFF00FF00);
    bitmap.setPixel32(1, 1, 0x80808080);
    auto texture = c->createTexture(2, 2, TextureFormat::BGRA);
    texture->uploadFromBitmapData(bitmap);
    c->setTextureAt(0, texture.get());
    // Nothing lies beneath the half-transparent texel after this clear, so it reads back as it was
    // stored: white at alpha 0x80, premultiplied, is 0x80 in all four channels.
    c->clear(0, 0, 0, 0);
    c->drawTriangles(*ib);
    EXPECT_EQ(pixelAt(*c, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(*c, 60, 5), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(*c, 5, 60), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(*c, 60, 60), 0x80808080u);
    // The bitmap has to have the size of the texture; 3x2 doesn't match 2x2.
    EXPECT_THROW(texture->uploadFromBitmapData(BitmapData(3, 2)), ArgumentError);

    // One 4x4 ETC2 block, individual mode, base colour red, modifier +2.
    const uint8_t rgbBlock[8] = {0xF0, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    auto etc = c->createTexture(4, 4, TextureFormat::COMPRESSED);
    // A 4x4 texture in this format is a single block of 8 bytes, so 7 are too few. With alpha the
    // block has 16.
    EXPECT_THROW(etc->uploadCompressed(rgbBlock, 7), ArgumentError);
    etc->uploadCompressed(rgbBlock, 8);
    c->setTextureAt(0, etc.get());
    c->drawTriangles(*ib);
    uint32_t p = pixelAt(*c, 30, 30);
    EXPECT_EQ(channel(p, 24), 255);
    // The modifier is added to red, green and blue alike: red is clamped at 255, while green rises
    // from 0 to 2, hence the limits and not exact values.
    EXPECT_GE(channel(p, 16), 250);
    EXPECT_LE(channel(p, 8), 4);

    // With EAC alpha: base 128, multiplier 0 before the same colour block.
    const uint8_t rgbaBlock[16] = {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    auto etcAlpha = c->createTexture(4, 4, TextureFormat::COMPRESSED_ALPHA);
    etcAlpha->uploadCompressed(rgbaBlock, 16);
    c->setTextureAt(0, etcAlpha.get());
    c->drawTriangles(*ib);
    p = pixelAt(*c, 30, 30);
    // A multiplier of 0 cancels the alpha modifiers, so alpha is exactly the base value.
    EXPECT_EQ(channel(p, 24), 128);
    EXPECT_GE(channel(p, 16), 250);
}

TEST(GpuContext, DisposingInvalidatesResourcesAndANewContextFollows) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    auto vb = c->createVertexBuffer(4, 2);
    auto program = solidProgram(*c);
    int created = 0;
    auto onCreate = makeListener([&](Event&) { ++created; });
    GpuLayer::layer(0).addEventListener(GpuLayer::CONTEXT_CREATE, onCreate);
    // The test still holds pointers to the buffer and the program, so the objects live on, but
    // they turn invalid at once and using them throws.
    c->dispose();
    EXPECT_TRUE(c->disposed());
    EXPECT_FALSE(vb->valid());
    EXPECT_FALSE(program->valid());
    const float v[8] = {};
    EXPECT_THROW(vb->uploadFromVector(v, 0, 4), Error);
    EXPECT_THROW(c->createVertexBuffer(4, 2), Error);
    EXPECT_EQ(created, 0);
    // Nobody requests a context here: the layer replaces the disposed one by itself, though not
    // before the next frame.
    NativeApp::get().runFrame();
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(GpuLayer::layer(0).context());
    // The old context is still held by c, so the new one can't have taken over its address and the
    // comparison means something.
    EXPECT_NE(GpuLayer::layer(0).context(), c);
    EXPECT_FALSE(GpuLayer::layer(0).context()->disposed());
    GpuLayer::layer(0).removeEventListener(GpuLayer::CONTEXT_CREATE, onCreate);
}

TEST(GpuContext, RejectsBadArguments) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    EXPECT_THROW(c->createVertexBuffer(4, 0), ArgumentError);
    EXPECT_THROW(c->createVertexBuffer(4, 65), ArgumentError);
    EXPECT_THROW(c->createVertexBuffer(0, 2), ArgumentError);
    EXPECT_THROW(c->createIndexBuffer(0), ArgumentError);
    EXPECT_THROW(c->createTexture(0, 4, TextureFormat::BGRA), ArgumentError);
    EXPECT_THROW(c->configureBackBuffer(0, 10, 0, false), ArgumentError);
    auto vb = c->createVertexBuffer(4, 21);
    // A vertex has 21 floats, numbered 0 to 20. Two from float 20 would run into the next vertex,
    // while one, as in the next call, just fits.
    EXPECT_THROW(c->setVertexBufferAt(0, vb.get(), 20, 2), RangeError);
    c->setVertexBufferAt(5, vb.get(), 20, 1);
    const float data[4] = {};
    // The range has to be refused before the data is read, as the array holds the four floats of
    // one constant and not two.
    EXPECT_THROW(c->setProgramConstants(ProgramType::FRAGMENT, 63, data, 2), RangeError);
    // The buffer's vertices are numbered 0 to 3, so an upload can't start at 4.
    EXPECT_THROW(vb->uploadFromVector(data, 4, 1), RangeError);
    auto program = c->createProgram();
    EXPECT_THROW(program->upload("#version 300 es\nvoid main() { nonsense; }\n", gputest::kSolidFragment), Error);
    auto ib = c->createIndexBuffer(3);
    EXPECT_THROW(c->drawTriangles(*ib), Error);  // no program
}

TEST(GpuContext, MultisampledBackBufferReadsBack) {
    auto c = gputest::freshContext();
    ASSERT_TRUE(c);
    c->configureBackBuffer(16, 16, 4, true);
    // A driver may choose another sample count than the one asked for, so the test insists on
    // there being some and not on 4.
    EXPECT_GT(c->samples(), 0);
    c->clear(0, 1, 0, 1);
    // GL can't read pixels straight from a multisampled framebuffer; the samples have to be
    // resolved into a plain one first.
    EXPECT_EQ(pixelAt(*c, 8, 8), 0xFF00FF00u);
}

TEST(GpuLayer, LayersAreCompositedInOrderAtTheirPositions) {
    auto bottom = gputest::freshContext(0, 64, 64);
    auto top = gputest::freshContext(1, 16, 16);
    ASSERT_TRUE(bottom && top);
    // The 16x16 layer now covers x 8 to 23 and y 4 to 19, so (10, 6) lies inside it and (2, 2) and
    // (30, 30) outside.
    GpuLayer::layer(1).setPosition(8, 4);
    bottom->clear(1, 0, 0, 1);
    bottom->present();
    top->clear(0, 0, 0.5, 0.5);  // premultiplied half-transparent blue
    top->present();
    BitmapDataPtr shot = compositedFrame();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getPixel32(2, 2), 0xFFFF0000u);
    const uint32_t mixed = shot->getPixel32(10, 6);
    // Half-transparent blue over red gives red 255 * 0.5 and blue 0.5 * 255, about 128 each.
    EXPECT_NEAR(channel(mixed, 16), 128, 2);
    EXPECT_NEAR(channel(mixed, 0), 128, 2);
    EXPECT_EQ(shot->getPixel32(30, 30), 0xFFFF0000u);  // outside the top layer
    GpuLayer::layer(1).releaseContext();
    // The position belongs to the layer and not to its context, so it would carry over into later
    // tests.
    GpuLayer::layer(1).setPosition(0, 0);
    EXPECT_THROW(GpuLayer::layer(4), RangeError);
}

// The layer shows the picture of its last present, whatever has been drawn
// into the back buffer since, through several presents, a read-back, a new
// back buffer and multisampling.
TEST(GpuLayer, ShowsTheLastPresentedPicture) {
    auto c = gputest::freshContext(0, 64, 64);
    ASSERT_TRUE(c);
    enum Step { CLEAR, PRESENT, READ_BACK, CONFIGURE, CONFIGURE_MULTISAMPLED };
    // The cases share one context and build on each other, so their order matters. "drawn, not
    // presented" clears to green and still shows the red from before; "presented later" does
    // nothing but present, and the green appears.
    struct Case {
        const char* what;
        std::vector<std::pair<Step, uint32_t>> steps;  // a colour to clear to or read back
        uint32_t shown;                                // at (2, 2) after the frame
    } cases[] = {
        {"one present", {{CLEAR, 0xFFFF0000}, {PRESENT, 0}}, 0xFFFF0000},
        {"drawn, not presented", {{CLEAR, 0xFF00FF00}}, 0xFFFF0000},
        {"presented later", {{PRESENT, 0}}, 0xFF00FF00},
        {"presented twice in a frame",
         {{CLEAR, 0xFF0000FF}, {PRESENT, 0}, {CLEAR, 0xFFFFFF00}, {PRESENT, 0}},
         0xFFFFFF00},
        {"read back after drawing", {{CLEAR, 0xFFFFFFFF}, {READ_BACK, 0xFFFFFFFF}}, 0xFFFFFF00},
        {"two presents in two frames", {{CLEAR, 0xFF00FFFF}, {PRESENT, 0}}, 0xFF00FFFF},
        {"and one frame later", {{CLEAR, 0xFFFF00FF}, {PRESENT, 0}}, 0xFFFF00FF},
        {"new back buffer, nothing presented", {{CONFIGURE, 0}}, 0xFF000000},
        {"new back buffer presented", {{CLEAR, 0xFF808000}, {PRESENT, 0}}, 0xFF808000},
        {"multisampled", {{CONFIGURE_MULTISAMPLED, 0}, {CLEAR, 0xFF0000FF}, {PRESENT, 0}}, 0xFF0000FF},
        {"multisampled again", {{CLEAR, 0xFF00FF00}, {PRESENT, 0}}, 0xFF00FF00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const auto& [step, colour] : k.steps) {
            switch (step) {
                case CLEAR:
                    // The alpha of the table's colour isn't used: the clear is opaque, so the
                    // colours expected need an alpha of FF.
                    c->clear(channel(colour, 16) / 255.0, channel(colour, 8) / 255.0, channel(colour, 0) / 255.0, 1);
                    break;
                case PRESENT: c->present(); break;
                case READ_BACK: EXPECT_EQ(pixelAt(*c, 2, 2), colour); break;
                // A new back buffer drops the picture presented before, which is why the next
                // frame is black at (2, 2) until something is presented again.
                case CONFIGURE: c->configureBackBuffer(32, 32, 0, true); break;
                case CONFIGURE_MULTISAMPLED: c->configureBackBuffer(32, 32, 4, false); break;
            }
        }
        // A frame is composited even after steps without a present, so the layer has to show the
        // picture it kept.
        BitmapDataPtr shot = compositedFrame();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->getPixel32(2, 2), k.shown);
    }
}

// A context that presents every frame draws straight into the window only
// while it is alone, covers the window and is neither multisampled nor
// asks for depth and stencil (the window has none); the picture
// is the same either way, and a frame it draws without presenting shows
// nothing of it.
TEST(GpuLayer, DrawsStraightIntoTheWindowOnlyWhenAlone) {
    auto c = gputest::freshContext(0, 64, 64);
    ASSERT_TRUE(c);
    c->setPresentsEveryFrame(true);
    // The way of drawing and the picture are checked separately. At width 32 the pixel (40, 40)
    // lies outside the layer and stays black; moved by 8 the layer still covers it, so it is red
    // although the context can't draw straight into the window.
    struct Case {
        const char* what;
        int width, antiAlias;
        double x;
        bool secondLayer, present;
        bool depthAndStencil = false;
        bool toWindow;
        uint32_t shown;  // at (40, 40)
    } cases[] = {
        {"alone, full window", 64, 0, 0, false, true, false, true, 0xFFFF0000},
        {"drawn, not presented", 64, 0, 0, false, false, false, true, 0xFF000000},
        {"smaller than the window", 32, 0, 0, false, true, false, false, 0xFF000000},
        {"placed off the corner", 64, 0, 8, false, true, false, false, 0xFFFF0000},
        {"multisampled", 64, 4, 0, false, true, false, false, 0xFFFF0000},
        {"with depth and stencil", 64, 0, 0, false, true, true, false, 0xFFFF0000},
        {"another layer holds a context", 64, 0, 0, true, true, false, false, 0xFFFF0000},
        {"alone again", 64, 0, 0, false, true, false, true, 0xFFFF0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // It is enough that layer 1 holds a context, however small, for layer 0 to stop drawing
        // straight into the window.
        std::shared_ptr<GpuContext> second = k.secondLayer ? gputest::freshContext(1, 8, 8) : nullptr;
        if (second) {
            GpuLayer::layer(1).setPosition(0, 0);
            // Fully transparent, so the upper layer doesn't alter the picture below.
            second->clear(0, 0, 0, 0);
            second->present();
        }
        // Position, size, antialiasing and depth are set anew from the row before drawsToWindow is
        // asked, because the answer depends on them.
        GpuLayer::layer(0).setPosition(k.x, 0);
        c->configureBackBuffer(k.width, k.width, k.antiAlias, k.depthAndStencil);
        EXPECT_EQ(c->drawsToWindow(), k.toWindow);
        c->clear(1, 0, 0, 1);
        EXPECT_EQ(pixelAt(*c, 4, 4), 0xFFFF0000u);  // the back buffer reads back either way
        if (k.present) c->present();
        BitmapDataPtr shot = compositedFrame();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->getPixel32(40, 40), k.shown);
        // Without this, layer 0 wouldn't be alone in the rows that follow.
        if (second) GpuLayer::layer(1).releaseContext();
    }
    GpuLayer::layer(0).setPosition(0, 0);
    c->setPresentsEveryFrame(false);
}

// The name Mesa alone decides nothing, as it also stands in the string of a real AMD card;
// llvmpipe, softpipe and SwiftShader are the names that tell.
TEST(GpuContext, TellsSoftwareRasterisersByTheirDriverNames) {
    EXPECT_TRUE(GpuContext::isSoftwareRasteriser("OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe (LLVM 15.0.6, 256 bits))"));
    EXPECT_TRUE(GpuContext::isSoftwareRasteriser("OpenGL ES 3.1 Mesa 22.3.6 (softpipe)"));
    EXPECT_TRUE(GpuContext::isSoftwareRasteriser("OpenGL ES 3.0 SwiftShader 4.1.0.7 (Google SwiftShader)"));
    EXPECT_FALSE(GpuContext::isSoftwareRasteriser("OpenGL ES 3.2 Mesa 22.3.6 (AMD Radeon RX 580 (polaris10))"));
    EXPECT_FALSE(GpuContext::isSoftwareRasteriser("OpenGL ES 3.2 (Mali-G52)"));
}
