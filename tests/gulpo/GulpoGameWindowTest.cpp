// After a resize or a fullscreen toggle the whole logical screen stays in
// the window, its aspect ratio kept and centred.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"
#include "runtime/image/PngWriter.h"
#include "tests/runtime/gpu/HeadlessGpu.h"
#include "tests/support/PlayHarness.h"

using gulpo::GulpoGame;

TEST(GulpoGameWindow, TheLogicalScreenIsScaledToFitAndCentred) {
    gputest::startHeadless(1024, 768);
    auto stage = kivo::KivoStage::create(runtime::NativeApp::get(), [](const auto&) {});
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

namespace {

namespace fs = std::filesystem;

// Where the logical screen shows in the window, in window pixels.
runtime::Rectangle playArea(gulpotest::PlayHarness& h) {
    const auto topLeft = h.windowPosOfStagePoint({0, 0});
    const auto bottomRight =
        h.windowPosOfStagePoint({double(GulpoGame::LogicalScreenWidth), double(GulpoGame::LogicalScreenHeight)});
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

// The whole play area is drawn inside the window at the logical screen's
// aspect ratio, filling it one way; the bands beside it show the sea.
void expectWholePlayAreaShows(gulpotest::PlayHarness& h, const std::string& shotName) {
    auto& app = runtime::NativeApp::get();
    const int w = app.stageWidth(), hgt = app.stageHeight();
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
    const auto area = playArea(h);
    EXPECT_GE(area.x, -1e-9);
    EXPECT_GE(area.y, -1e-9);
    EXPECT_LE(area.x + area.width, w + 1e-9);
    EXPECT_LE(area.y + area.height, hgt + 1e-9);
    EXPECT_NEAR(area.width / area.height, double(GulpoGame::LogicalScreenWidth) / GulpoGame::LogicalScreenHeight, 1e-9);
    EXPECT_TRUE(std::abs(area.width - w) < 1e-6 || std::abs(area.height - hgt) < 1e-6);

    h.frames(2);
    auto picture = h.stage()->screenCapture();
    ASSERT_TRUE(picture);
    fs::create_directories(GULPO_SHOTS_DIR);
    runtime::PngWriter::write(*picture, std::string(GULPO_SHOTS_DIR) + "/" + shotName + ".png");
    ASSERT_EQ(picture->width(), w);
    ASSERT_EQ(picture->height(), hgt);
    // Just inside each corner of the play area lies the title screen's shade
    // over the play field; the bands outside show the plain sea colour.
    const auto pixel = [&](double x, double y) { return picture->getPixel32(int(x), int(y)) & 0xFFFFFF; };
    const double l = area.x + 2, r = area.x + area.width - 3, t = area.y + 2, b = area.y + area.height - 3;
    for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {l, b}, {r, b}})
        EXPECT_NE(pixel(x, y), GulpoGame::SeaColor) << "inside the play area at " << x << "," << y;
    if (area.x >= 2) {
        EXPECT_EQ(pixel(area.x / 2, hgt / 2), GulpoGame::SeaColor) << "left band";
    }
    if (area.y >= 2) {
        EXPECT_EQ(pixel(w / 2, area.y / 2), GulpoGame::SeaColor) << "top band";
    }
}

}  // namespace

// The real game in a window resized by the window system and toggled
// fullscreen with F11 and Alt+Enter: the play area always shows whole, and
// both mouse and touches play in it.
TEST(GulpoGameWindow, AfterAResizeOrAFullscreenToggleThePlayAreaShowsWholeAndPlays) {
    const auto dir = fs::temp_directory_path() / ("gulpo-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    gulpotest::PlayOptions options;
    options.storeDir = dir;
    options.width = 320;
    options.height = 240;
    {
        gulpotest::PlayHarness h(options);
        ASSERT_TRUE(h.failure.empty()) << h.failure;
        auto& app = runtime::NativeApp::get();
        expectWholePlayAreaShows(h, "window-320x240");

        for (const auto& [w, hgt] : {std::pair{400, 400}, {480, 200}, {200, 260}}) {
            h.resizeWindow(w, hgt);
            ASSERT_EQ(app.stageWidth(), w);
            ASSERT_EQ(app.stageHeight(), hgt);
            expectWholePlayAreaShows(h, "window-" + std::to_string(w) + "x" + std::to_string(hgt));
        }

        // Fullscreen on the display, and back.
        h.key(GulpoGame::KeyF11);
        h.frames(2);
        EXPECT_TRUE(app.fullscreen());
        expectWholePlayAreaShows(h, "window-fullscreen");
        h.key(GulpoGame::KeyEnter, true);
        h.frames(2);
        EXPECT_FALSE(app.fullscreen());
        EXPECT_EQ(app.stageWidth(), 200);
        EXPECT_EQ(app.stageHeight(), 260);
        expectWholePlayAreaShows(h, "window-back");

        // A level played with the mouse in the resized window; Escape pauses it.
        h.resizeWindow(360, 240);
        ASSERT_TRUE(h.startLevel(0)) << h.failure;
        ASSERT_TRUE(h.feedWish()) << h.failure;
        ASSERT_TRUE(h.pauseWithEscape()) << h.failure;
        ASSERT_TRUE(h.resume()) << h.failure;
        EXPECT_EQ(h.playField()->LettersLeft, 9);
    }
    {
        // On a touch device the stage listens to touches: they play the same way.
        options.touch = true;
        gulpotest::PlayHarness h(options);
        ASSERT_TRUE(h.failure.empty()) << h.failure;
        h.resizeWindow(300, 300);
        ASSERT_TRUE(h.startLevel(0)) << h.failure;
        ASSERT_TRUE(h.feedWish()) << h.failure;
        ASSERT_TRUE(h.pauseWithButton()) << h.failure;
        ASSERT_TRUE(h.resume()) << h.failure;
        EXPECT_EQ(h.playField()->LettersLeft, 9);
    }
    fs::remove_all(dir);
}

// A window grown past its first size: the engine stage draws the whole
// window, the play area scaled and centred with sea-coloured bands beside it.
TEST(GulpoGameWindow, AGrownWindowIsDrawnWholeWithBandsBeside) {
    gputest::startHeadless(1024, 768);
    auto& app = runtime::NativeApp::get();
    app.setWindowSize(1024, 768);
    bool ready = false;
    auto stage = kivo::KivoStage::create(app, [&](const auto& c) { ready = c != nullptr; });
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
