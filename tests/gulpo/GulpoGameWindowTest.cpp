// After a resize or a fullscreen toggle the whole logical screen stays in
// the window, its aspect ratio kept and centred.
#include <gtest/gtest.h>

#include "gulpo/GulpoGame.h"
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
