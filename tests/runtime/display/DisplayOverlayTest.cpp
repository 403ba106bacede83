// The display list composited over a GPU frame in the headless window,
// read back from the framebuffer. The tests draw and read with GL
// themselves, so GL stays on the main thread (no render thread).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "runtime/NativeApp.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"

using namespace runtime;

// Content that leaves every pixel transparent costs no pass over the window.
TEST(DisplayOverlay, CompositedOnlyWhileSomethingIsVisible) {
    LaunchOptions options;
    options.headless = true;
    options.renderThread = false;
    NativeApp& app = NativeApp::get();
    if (!app.hasWindow()) {
        ASSERT_TRUE(app.start(options, "overlay test"));
    }
    Stage& stage = app.stage();
    stage.removeChildren();
    struct Case {
        const char* what;
        std::function<std::shared_ptr<DisplayObject>()> make;
        bool composited;
    } cases[] = {
        {"an empty sprite", [] { return std::make_shared<Sprite>(); }, false},
        {"a fully transparent fill",
         [] {
             auto s = std::make_shared<Shape>();
             s->graphics().beginFill(0xFF0000, 0);
             s->graphics().drawRect(0, 0, 50, 50);
             return s;
         },
         false},
        {"a shape off the window",
         [] {
             auto s = std::make_shared<Shape>();
             s->graphics().beginFill(0xFF0000);
             s->graphics().drawRect(-100, -100, 50, 50);
             return s;
         },
         false},
        {"a single faint pixel",
         [] {
             auto s = std::make_shared<Shape>();
             s->graphics().beginFill(0xFFFFFF, 0.01);
             s->graphics().drawRect(200, 300, 1, 1);
             return s;
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto object = k.make();
        stage.addChild(object);
        const uint64_t before = stage.compositeCount();
        app.runFrame();
        app.runFrame();
        EXPECT_EQ(stage.frameBlank(), !k.composited);
        EXPECT_EQ(stage.compositeCount() - before, k.composited ? 2u : 0u);
        stage.removeChild(*object);
    }
}

TEST(DisplayOverlay, DrawnOverTheGpuLayersWithPremultipliedBlending) {
    LaunchOptions options;
    options.headless = true;
    options.renderThread = false;
    NativeApp& app = NativeApp::get();
    if (!app.hasWindow()) {
        ASSERT_TRUE(app.start(options, "overlay test"));
    }
    // A stand-in GPU layer at order 0: clears the frame to blue.
    app.addRenderPass(0, [&] {
        glViewport(0, 0, app.stageWidth(), app.stageHeight());
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    auto opaque = std::make_shared<Shape>();
    opaque->graphics().beginFill(0xFF0000);
    opaque->graphics().drawRect(0, 0, 20, 20);
    auto half = std::make_shared<Shape>();
    half->graphics().beginFill(0x00FF00, 0.5);
    half->graphics().drawRect(40, 0, 20, 20);
    app.stage().addChild(opaque);
    app.stage().addChild(half);

    // Frame-end hooks run after every render pass, before the frame is
    // presented. The hook stays registered after the test: it holds what it
    // writes to.
    const auto read = std::make_shared<std::vector<uint8_t>>(4 * 3);
    std::vector<uint8_t>& px = *read;
    app.addFrameEndHook([read, &app] {
        int h = app.stageHeight();
        for (int i = 0; i < 3; ++i) {
            int x = i == 0 ? 10 : i == 1 ? 50 : 100;
            glReadPixels(x, h - 1 - 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &(*read)[4 * i]);
        }
    });
    uint64_t before = app.stage().redrawCount();
    app.runFrame();
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 3)), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_NEAR(px[4], 0, 1);  // half green over blue
    EXPECT_NEAR(px[5], 128, 2);
    EXPECT_NEAR(px[6], 127, 2);
    EXPECT_EQ((std::vector<uint8_t>(px.begin() + 8, px.begin() + 11)), (std::vector<uint8_t>{0, 0, 255}));
    // A clean tree is composited again without being redrawn.
    app.runFrame();
    EXPECT_EQ(app.stage().redrawCount(), before + 1);
    EXPECT_EQ(px[0], 255);
}
