// Whole levels played through the harness: pointer events at the positions
// the scene graph gives, under virtual time.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "runtime/store/LocalStore.h"
#include "gulpo/GameplayAssets.h"
#include "tests/gulpo/PlayHarness.h"

using gulpo::SaveData;

namespace {

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("gulpo-play-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        play.reset();
        std::filesystem::remove_all(dir);
    }
    gulpotest::PlayHarness& harness() {
        if (!play) play = std::make_unique<gulpotest::PlayHarness>(dir);
        return *play;
    }
    // What the store on disk holds, read back by a fresh start.
    std::array<int32_t, SaveData::NumLevels> savedStatuses() {
        play.reset();
        SaveData::StoreFolder = dir.string();
        runtime::LocalStore::closeAll();
        SaveData::init();
        auto statuses = SaveData::Levels;
        SaveData::StoreFolder.clear();
        return statuses;
    }

    std::filesystem::path dir;
    std::unique_ptr<gulpotest::PlayHarness> play;
};

TEST_F(PlayTest, CleanFirstLevelEarnsThreeStarsAndUnlocksTheNext) {
    auto& h = harness();
    EXPECT_EQ(SaveData::Levels[0], SaveData::UNLOCKED);
    EXPECT_EQ(SaveData::Levels[1], SaveData::LOCKED);
    ASSERT_TRUE(h.finishLevel(0));
    EXPECT_EQ(h.game->CoinsRemaining, 30);
    EXPECT_FALSE(h.game->Running);
    EXPECT_TRUE(h.game->ActiveMunchies.empty());
    h.frames_(70);
    ASSERT_TRUE(h.completed);
    EXPECT_EQ(*h.completed, std::make_pair(0, 3));
    auto saved = savedStatuses();
    EXPECT_EQ(saved[0], SaveData::THREE_STAR);
    EXPECT_EQ(saved[1], SaveData::UNLOCKED);
    EXPECT_EQ(saved[2], SaveData::LOCKED);
}

TEST_F(PlayTest, OneWrongItemKnocksOneCoinLooseAndCostsAStar) {
    auto& h = harness();
    ASSERT_TRUE(h.finishLevel(0, 1));
    EXPECT_EQ(h.game->CoinsRemaining, 29);
    EXPECT_EQ(h.game->StarsEarned, 2);
    EXPECT_EQ(savedStatuses()[0], SaveData::TWO_STAR);
}

// What a player sees of a level: where each piece of scenery stands, how
// many coins each container holds, and the lines the first munchies take.
struct LevelLook {
    std::vector<double> scenery;
    std::vector<int> coins;
    std::vector<double> spawnLines;
    bool operator==(const LevelLook&) const = default;
};

LevelLook lookAt(gulpotest::PlayHarness& h, int level) {
    LevelLook look;
    h.startLevel(level);
    auto& game = *h.game;
    for (int i = 0; i < game.Scenery->numChildren(); ++i) {
        auto thing = game.Scenery->getChildAt(i);
        look.scenery.push_back(thing->x());
        look.scenery.push_back(thing->y());
    }
    for (const auto& container : game.CoinContainers)
        for (const char* slot : {"coin1", "coin2", "coin3"})
            look.coins.push_back(
                std::dynamic_pointer_cast<kivo::KivoObjectContainer>(gulpo::GameplayAssets::part(*container, slot))
                    ->numChildren());
    h.waitFor([&] { return game.ActiveMunchies.size() >= 6; });
    for (const auto& munchie : game.ActiveMunchies) look.spawnLines.push_back(munchie->BaseY);
    return look;
}

TEST_F(PlayTest, TheSameLevelPlaysTheSameEachTime) {
    // The scenery and coins come from the level's own generator; with the
    // runtime's random source seeded alike, the spawns repeat as well.
    runtime::NativeApp::get().seedRandom(7);
    const auto first = lookAt(harness(), 4);
    play.reset();
    runtime::NativeApp::get().seedRandom(7);
    const auto second = lookAt(harness(), 4);
    EXPECT_EQ(second, first);
    EXPECT_GE(first.spawnLines.size(), 6u);
    int coins = 0;
    for (int c : first.coins) coins += c;
    EXPECT_EQ(coins, 30);

    // Another level looks different; going back to the first gives its scenery again.
    play->game->backToMenu();
    const auto other = lookAt(*play, 5);
    EXPECT_NE(other.scenery, first.scenery);
    play->game->backToMenu();
    const auto again = lookAt(*play, 4);
    EXPECT_EQ(again.scenery, first.scenery);
    EXPECT_EQ(again.coins, first.coins);
}

TEST_F(PlayTest, PauseFreezesTheGameClockButNotTheApplicationClock) {
    auto& h = harness();
    h.startLevel(1);
    h.frames_(30);
    // The pause button, pressed where it shows.
    auto button = h.windowPos(*h.game->PauseButton);
    h.press({button.x + 10, button.y + 10});
    h.release({button.x + 10, button.y + 10});
    ASSERT_TRUE(h.game->Paused);
    EXPECT_FALSE(h.game->PauseButton->visible);
    const double gameTime = gulpo::Gameplay::GameTime->CurrTime;
    const double appTime = qob::Time::Singleton->CurrTime;
    const double sharkX = h.game->TheShark->x();
    const auto munchie = h.game->ActiveMunchies.front();
    const double munchieX = munchie->x();
    h.frames_(120);
    EXPECT_EQ(gulpo::Gameplay::GameTime->CurrTime, gameTime);
    EXPECT_GT(qob::Time::Singleton->CurrTime, appTime + 1.9);
    EXPECT_EQ(h.game->TheShark->x(), sharkX);
    EXPECT_EQ(munchie->x(), munchieX);
    h.game->resume();
    h.frames_(10);
    EXPECT_GT(gulpo::Gameplay::GameTime->CurrTime, gameTime);
    EXPECT_NE(h.game->TheShark->x(), sharkX);
    EXPECT_TRUE(h.game->PauseButton->visible);
}

TEST_F(PlayTest, LeavingToTheMenuSavesNothing) {
    auto& h = harness();
    h.startLevel(0);
    ASSERT_TRUE(h.feedWish());
    ASSERT_TRUE(h.feedWish());
    const int titles = h.titleScreensOpened;
    h.game->pause();
    h.game->backToMenu();
    EXPECT_EQ(h.titleScreensOpened, titles + 1);
    EXPECT_FALSE(h.game->Running);
    EXPECT_FALSE(h.game->Paused);
    EXPECT_TRUE(h.game->ActiveMunchies.empty());
    h.frames_(120);
    EXPECT_EQ(savedStatuses()[0], SaveData::UNLOCKED);
}

TEST_F(PlayTest, ADamagedSaveStartsFreshAndIsReplacedByTheNextResult) {
    {
        // Whatever file the store keeps, damaged.
        auto& h = harness();
        ASSERT_TRUE(h.finishLevel(0));
    }
    play.reset();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "\x01garbage{{";
    }
    runtime::LocalStore::closeAll();
    auto& h = harness();
    EXPECT_EQ(SaveData::Levels[0], SaveData::UNLOCKED);
    EXPECT_EQ(SaveData::Levels[1], SaveData::LOCKED);
    ASSERT_TRUE(h.finishLevel(0, 11));
    EXPECT_EQ(h.game->CoinsRemaining, 19);
    EXPECT_EQ(savedStatuses()[0], SaveData::ONE_STAR);
}

TEST_F(PlayTest, AllEighteenLevelsCanBeFinishedInOneRun) {
    auto& h = harness();
    for (int level = 0; level < SaveData::NumLevels; ++level) {
        ASSERT_TRUE(h.finishLevel(level)) << "level " << level + 1 << ": " << h.failure << "\n" << h.log;
        h.frames_(90);
    }
    for (int status : savedStatuses()) EXPECT_EQ(status, SaveData::THREE_STAR);
}

}  // namespace
