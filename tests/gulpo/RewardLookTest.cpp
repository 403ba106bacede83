// The reward after a finished level, in the whole game: the play field,
// played through input by the play harness, opens the real title screen
// (drawn with the game's own library), and the level's stars pop in while the
// kept coins fly to its button; then the next level opens and takes the
// highlight. Frames are written under shots/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "gulpo/GameArt.h"
#include "gulpo/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/LibraryArt.h"
#include "gulpo/SaveData.h"
#include "gulpo/Sounds.h"
#include "gulpo/TitleScreen.h"
#include "kivo/KivoLibrary.h"
#include "runtime/image/PngWriter.h"
#include "tests/gulpo/PlayHarness.h"

using gulpo::GulpoGame;
using gulpo::SaveData;
using gulpo::TitleScreen;

TEST(RewardLook, StarsPopInAndCoinsFlyToTheButtonThenTheNextLevelOpens) {
    const auto dir = std::filesystem::temp_directory_path() / ("gulpo-reward-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(GULPO_SHOTS_DIR);
    {
        gulpotest::PlayHarness h(dir);
        // The game-wide fields let go of the stage before the harness does, also when an assertion ends the test.
        struct Release {
            ~Release() {
                if (TitleScreen::Singleton) TitleScreen::Singleton->removeFromParent();
                GulpoGame::releaseRetired();
                GulpoGame::CurrGame.reset();
                GulpoGame::GameStage.reset();
                gulpo::GameArt::Current.reset();
            }
        } release;
        auto library = kivo::KivoLibrary::loadSWGFile("GulpoAssets", GULPO_ASSET_LIBRARY);
        library->bind(*h.stage);
        // The sounds stay unset, as in the harness's other plays: phrases follow at once.
        gulpo::GameArt::Current = std::make_shared<gulpo::LibraryArt>();
        h.stage->setBackgroundColor(GulpoGame::SeaColor);
        GulpoGame::GameStage = h.stage;
        GulpoGame::CurrGame = h.game;
        GulpoGame::connectScreens();
        gulpo::Gameplay::Screens.showTitleScreen = [&h] {
            ++h.titleScreensOpened;  // what the harness waits for
            GulpoGame::showTitleScreen();
        };
        auto shot = [&](const std::string& name) {
            h.stage->draw();
            auto picture = h.stage->screenCapture();
            ASSERT_TRUE(picture);
            EXPECT_TRUE(runtime::PngWriter::write(*picture, std::string(GULPO_SHOTS_DIR) + "/" + name + ".png"));
        };

        ASSERT_TRUE(h.finishLevel(0)) << h.failure;
        ASSERT_TRUE(h.waitFor([] { return TitleScreen::Singleton != nullptr; }, 60 * 30));
        auto* title = TitleScreen::Singleton;
        auto button = title->Buttons[0];
        // The reward starts one second after the title screen opened; the coins take 1.5 s.
        h.frames_(60 + 50);
        shot("reward-in-play");
        h.frames_(4 * 60);
        shot("reward-in-play-done");
        ASSERT_EQ(TitleScreen::Singleton, title);
        for (const auto& star : button->parts().Filled) EXPECT_TRUE(star->visible);
        EXPECT_EQ(button->State, SaveData::THREE_STAR);
        EXPECT_EQ(title->Buttons[1]->State, SaveData::UNLOCKED);
        EXPECT_TRUE(title->Buttons[1]->Highlighted);
        EXPECT_FALSE(button->Highlighted);
        EXPECT_EQ(SaveData::Levels[0], SaveData::THREE_STAR);

        library->unload();
    }
    std::filesystem::remove_all(dir);
}
