// After a resize or a fullscreen toggle the whole logical screen stays in
// the window, its aspect ratio kept and centred.
#include <gtest/gtest.h>

#include "gulpo/GulpoGame.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"
#include "tests/runtime/gpu/HeadlessGpu.h"

using gulpo::GulpoGame;

TEST(GulpoGameWindow, TheLogicalScreenIsScaledToFitAndCentred) {
    gputest::startHeadless(1024, 768);
    auto stage = std::make_shared<kivo::KivoStage>(runtime::NativeApp::get(), [](const auto&) {});
    runtime::NativeApp::get().runFrame();
    GulpoGame::GameStage = stage;
    GulpoGame::applyScreenMetrics(1024, 768, 72);
    struct Case {
        int w, h;
        double scale, x, y;
    };
    for (const Case c :
         {Case{1024, 768, 1, 0, 0}, Case{2048, 1536, 2, 0, 0}, Case{2048, 768, 1, 512, 0}, Case{1024, 1536, 1, 0, 384},
          Case{800, 800, 0.78125, 0, 100}, Case{1920, 1080, 1.40625, (1920 - 1440) / 2.0, 0}}) {
        GulpoGame::fitToWindow(c.w, c.h);
        EXPECT_DOUBLE_EQ(stage->scaleX(), c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(stage->scaleY(), c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(stage->x(), c.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(stage->y(), c.y) << c.w << "x" << c.h;
    }
    GulpoGame::fitToWindow(0, 0);  // a minimised window changes nothing
    EXPECT_DOUBLE_EQ(stage->scaleX(), 1.40625);
    GulpoGame::GameStage.reset();
}

// A window grown past its first size: the engine stage draws the whole
// window, the play area scaled and centred with sea-coloured bands beside it.
TEST(GulpoGameWindow, AGrownWindowIsDrawnWholeWithBandsBeside) {
    gputest::startHeadless(1024, 768);
    auto& app = runtime::NativeApp::get();
    app.setWindowSize(1024, 768);
    bool ready = false;
    auto stage = std::make_shared<kivo::KivoStage>(app, [&](const auto& c) { ready = c != nullptr; });
    for (int i = 0; i < 3 && !ready; ++i) app.runFrame();
    ASSERT_TRUE(ready);
    GulpoGame::GameStage = stage;
    GulpoGame::applyScreenMetrics(1024, 768, 72);
    stage->setBackgroundColor(GulpoGame::SeaColor);
    stage->addChild(std::make_shared<kivo::KivoQuad>(1024, 768, 0xFFFFFF));

    app.setWindowSize(1280, 720);
    GulpoGame::windowResized();
    auto shot = stage->screenCapture();
    ASSERT_EQ(shot->width(), 1280);
    ASSERT_EQ(shot->height(), 720);
    // Scale 720 / 768: the logical screen spans x 160 to 1120.
    for (int x : {170, 640, 1110}) EXPECT_EQ(shot->getPixel32(x, 360), 0xFFFFFFFFu) << x;
    for (int x : {80, 1200}) EXPECT_EQ(shot->getPixel32(x, 360), 0xFF000000u | GulpoGame::SeaColor) << x;

    app.setWindowSize(1024, 768);
    GulpoGame::windowResized();
    EXPECT_EQ(stage->screenCapture()->width(), 1024);
    GulpoGame::GameStage.reset();
}
