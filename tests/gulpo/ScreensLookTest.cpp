// The title screen, the reward and the pause dialog drawn with the game's
// own asset library on a headless stage: every named piece the screens use
// is there, the buttons show their numbers, the reward's stars and chains
// follow, and each screen is written as a PNG under shots/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "gulpo/screens/Dimmer.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/assets/LibraryAssets.h"
#include "gulpo/screens/PauseDialog.h"
#include "gulpo/screens/Retired.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/KivoLibrary.h"
#include "kivo/KivoUtils.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoStage.h"
#include "qob/L.h"
#include "qob/Time.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/image/PngWriter.h"
#include "runtime/input/Input.h"
#include "tests/runtime/gpu/HeadlessGpu.h"

using gulpo::GulpoGame;
using gulpo::SaveData;
using gulpo::TitleScreen;

namespace {

class ScreensLookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtime::AudioOutput::get().followFrames();
        gputest::startHeadless(1024, 768);
        qob::Time::init();
        GulpoGame::applyScreenMetrics(1024, 768, 72);
        stage = kivo::KivoStage::create(runtime::NativeApp::get(), [](const auto&) {});
        runtime::NativeApp::get().runFrame();
        GulpoGame::GameStage = stage;
        if (!qob::L::exists()) qob::L::create();
        library = kivo::KivoLibrary::loadSWGFile("GulpoAssets", GULPO_ASSET_LIBRARY);
        bool bound = false;
        library->bind(*stage, [&](bool) { bound = true; });
        ASSERT_TRUE(bound);
        gulpo::Sounds::init(*library);
        gulpo::GameAssets::Current = std::make_shared<gulpo::LibraryAssets>();
        stage->setBackgroundColor(GulpoGame::SeaColor);
        std::filesystem::create_directories(GULPO_SHOTS_DIR);
    }
    static void TearDownTestSuite() {
        if (TitleScreen::Singleton) TitleScreen::Singleton->removeFromParent();
        gulpo::PauseDialog::close();
        gulpo::Dimmer::DimQuad.reset();
        gulpo::Retired::release();
        GulpoGame::GameStage.reset();
        library->unload();
        library.reset();
        stage.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            runtime::NativeApp::get().runFrame();
            qob::Time::Singleton->frameUpdate();
            stage->draw();
        }
    }
    static void shot(const std::string& name) {
        auto picture = stage->screenCapture();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(runtime::PngWriter::write(*picture, std::string(GULPO_SHOTS_DIR) + "/" + name + ".png"));
    }
    static uint32_t pixel(int x, int y) { return stage->screenCapture()->getPixel32(x, y) & 0xFFFFFF; }

    static inline std::shared_ptr<kivo::KivoStage> stage;
    static inline std::shared_ptr<kivo::KivoLibrary> library;
};

}  // namespace

TEST_F(ScreensLookTest, TheTitleScreenShowsEveryLevelAndTheRewardPlaysOnIt) {
    // Set before the screen is shown, because a button takes its State from SaveData when it is
    // built.
    SaveData::Levels.fill(SaveData::LOCKED);
    SaveData::Levels[0] = SaveData::UNLOCKED;
    GulpoGame::showTitleScreen();
    auto* title = TitleScreen::Singleton;
    ASSERT_TRUE(title);
    for (int32_t i = 0; i < 18; ++i) {
        const auto& parts = title->Buttons[i]->parts();
        // These are assertions that stop the test, since the lines below dereference the pieces.
        ASSERT_TRUE(parts.LevelName && parts.Chains) << i;
        for (int s = 0; s < 3; ++s) ASSERT_TRUE(parts.Frames[s] && parts.Filled[s]) << i << " star " << s;
        auto* name = dynamic_cast<kivo::KivoBaseText*>(parts.LevelName.get());
        ASSERT_TRUE(name);
        EXPECT_EQ(name->getText(), std::to_string(i + 1));
    }
    frames(40);
    shot("title");
    // A locked button is tinted, an open one is not: compare the centres of levels 1 and 2.
    const uint32_t open = pixel(130, 300), locked = pixel(280, 300);
    // The two samples lie 150 pixels apart, one column step in the same row, so they hit the same
    // spot on each button.
    EXPECT_NE(open, locked);

    // Level 1 finished with three stars; the play field has saved it.
    SaveData::Levels[0] = SaveData::THREE_STAR;
    // The statuses are stored before the call below, which itself passes only level index 0 and
    // its three stars.
    SaveData::Levels[1] = SaveData::UNLOCKED;
    title->levelCompleted(0, 3);
    frames(80);  // two stars in
    shot("reward");
    // 160 frames in all, about 2.67 s: past the third star at 1.8 s and the chains one 0.6 s step
    // later.
    frames(80);
    EXPECT_EQ(title->Buttons[1]->State, SaveData::UNLOCKED);
    EXPECT_FALSE(title->Buttons[1]->parts().Chains->visible);
    EXPECT_TRUE(title->Buttons[1]->Highlighted);
    for (const auto& star : title->Buttons[0]->parts().Filled) EXPECT_TRUE(star->visible);
    shot("reward-done");
}

TEST_F(ScreensLookTest, ThePauseDialogSitsInTheMiddleOverTheDimmer) {
    if (TitleScreen::Singleton) TitleScreen::Singleton->removeFromParent();
    frames(2);
    const uint32_t before = pixel(100, 100);
    gulpo::Dimmer::dim(*stage);
    gulpo::PauseDialog::show(*stage, {});
    auto& parts = *gulpo::PauseDialog::Dialog;
    auto& dialog = dynamic_cast<kivo::KivoObjectContainer&>(parts);
    EXPECT_TRUE(gulpo::GameAssets::part(dialog, "MenuButton"));
    EXPECT_TRUE(gulpo::GameAssets::part(dialog, "ResumeButton"));
    frames(40);
    EXPECT_NE(pixel(100, 100), before);  // dimmed
    EXPECT_NE(pixel(512, 384), pixel(100, 100));
    EXPECT_DOUBLE_EQ(parts.scaleX(), 1);
    shot("pause");
}

TEST_F(ScreensLookTest, APressFindsItsButtonOnAScaledAndShiftedStage) {
    gulpo::PauseDialog::close();
    gulpo::Dimmer::undim();
    SaveData::Levels.fill(SaveData::LOCKED);
    SaveData::Levels[0] = SaveData::UNLOCKED;
    if (!TitleScreen::Singleton) GulpoGame::showTitleScreen();
    frames(40);
    // As fitted into a window twice as wide as high: half size, centred.
    stage->setScaleX(0.5);
    stage->setScaleY(0.5);
    stage->setX(256);
    stage->setY(192);
    frames(2);
    shot("scaled");
    auto& input = runtime::Input::get();
    input.mouseDown(256 + 280 * 0.5, 192 + 250 * 0.5);  // level 2: locked, nothing happens
    frames(1);
    input.mouseUp(256 + 280 * 0.5, 192 + 250 * 0.5);
    frames(1);
    ASSERT_TRUE(TitleScreen::Singleton);
    const kivo::Point at{256 + 130 * 0.5, 192 + 250 * 0.5};
    input.mouseDown(at.x, at.y);  // level 1
    frames(1);
    input.mouseUp(at.x, at.y);
    frames(20);  // the button shows the press, then the level starts
    EXPECT_FALSE(TitleScreen::Singleton);
    stage->setScaleX(1);
    stage->setScaleY(1);
    stage->setX(0);
    stage->setY(0);
}
