// The rules of a level on a real stage: look-alike items, difficulty, spawn
// lines, the stars the coins give, and drops between wishes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "gulpo/assets/GameAssets.h"
#include "tests/support/StandInAssets.h"
#include "tests/gulpo/PlayField.h"

using gulpo::Gameplay;
using gulpo::SaveData;

namespace {

// Puts a Gameplay on a PlayField's stage, sets its public fields by hand, steps time and compares
// the state that comes out. Each fixture test gets a new field in a temporary folder named after
// the process id, and most tests call startLevel before they spawn munchies or count letters. tick
// advances only the static GameTime clock, while frames_ and waitFor belong to the play field.
// SaveData and GameTime are static, so they are shared by all fields in the process.
class GameplayTest : public ::testing::Test {
protected:
    // The folder is cleared before the PlayField is built, so progress left by an earlier process
    // with the same id cannot leak into the test.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("gulpo-gameplay-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        h = std::make_unique<gulpotest::PlayField>(dir);
        game = h->game.get();
    }
    void TearDown() override {
        // The field goes before its folder does, and game dangles from here on because it only
        // borrows from h.
        h.reset();
        std::filesystem::remove_all(dir);
    }
    // Goes through the static alias, so it drives the clock GameTime points at, which need not be
    // this fixture's game once a second field exists. The spawn timing test counts 60 ticks to the
    // second.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) Gameplay::GameTime->frameUpdate();
    }

    std::filesystem::path dir;
    std::unique_ptr<gulpotest::PlayField> h;
    Gameplay* game = nullptr;
};

TEST(GameplayRules, LookAlikeItemsStandInForTheWantedOne) {
    struct Case {
        const char* item;
        std::optional<std::string> wish;
        const char* shown;
    } cases[] = {
        {"1", "I", "I"}, {"l", "I", "I"}, {"I", "1", "1"},          {"l", "1", "1"}, {"I", "l", "l"},
        {"1", "l", "l"}, {"0", "O", "O"}, {"O", "0", "0"},          {"O", "I", "O"}, {"1", "O", "1"},
        {"A", "I", "A"}, {"I", "A", "I"}, {"I", std::nullopt, "I"}, {"I", "I", "I"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gameplay::replaceMistakable(c.item, c.wish), c.shown) << c.item << " for " << c.wish.value_or("none");
}

// HungryFor is set directly, so hungerChanged has to be called to carry the new wish to munchies
// already out. The "O" is the counterexample: it is in the other look-alike group and keeps both
// its word and its highlight of 0.
TEST_F(GameplayTest, ANewWishTurnsLookAlikesOnScreenIntoIt) {
    h->startLevel(3);  // letters and digits, difficulty 0
    auto one = game->spawnMunchie();
    one->setWord("1");
    auto oh = game->spawnMunchie();
    oh->setWord("O");
    game->TheShark->HungryFor = "I";
    game->hungerChanged();
    EXPECT_EQ(one->Word, "I");
    EXPECT_EQ(one->highlight(), 0xFFFFFFu);  // glows at difficulty 0
    EXPECT_EQ(oh->Word, "O");
    EXPECT_EQ(oh->highlight(), 0u);
    // At difficulty 1 nothing glows.
    game->setDifficulty(1);
    // The glow goes out without another hungerChanged, so setDifficulty itself must reach munchies
    // that are already on screen.
    EXPECT_EQ(one->highlight(), 0u);
}

TEST_F(GameplayTest, DifficultySetsTheThoughtBubbleMode) {
    const int modes[] = {gulpo::Shark::BUBBLE_ALWAYS, gulpo::Shark::BUBBLE_ALWAYS, gulpo::Shark::BUBBLE_SHORT,
                         gulpo::Shark::BUBBLE_NONE, gulpo::Shark::BUBBLE_NONE};
    // The last two values lie outside the range: 7 is stored as 3 and gives BUBBLE_NONE, -1 is
    // stored as 0 and gives BUBBLE_ALWAYS.
    for (int d : {3, 2, 1, 0, 7, -1}) {
        game->setDifficulty(d);
        const int clamped = std::clamp(d, 0, 3);
        EXPECT_EQ(game->Difficulty, clamped);
        EXPECT_EQ(game->TheShark->ShowThoughtBubble, modes[clamped]) << d;
    }
}

TEST_F(GameplayTest, SpawnLinesStayApartInsideTheirBand) {
    h->startLevel(2);
    struct Case {
        double last;
        bool canKeepApart;
    } cases[] = {{-100, true}, {100, true}, {340, true}, {579, true}, {600, true}};
    for (const auto& c : cases) {
        // Many spawns per case, so that a spacing error which shows up for only some of the chosen
        // lines is likely to be caught.
        for (int i = 0; i < 200; ++i) {
            // Set again before each spawn, because spawning overwrites it with the new line, as
            // the last check in the loop confirms.
            game->LastMunchiePos = c.last;
            const double y = game->spawnMunchie()->BaseY;
            ASSERT_GE(y, Gameplay::MunchieFirstLine);
            ASSERT_LT(y, Gameplay::MunchieMaxLine);
            ASSERT_GE(std::abs(y - c.last), Gameplay::MunchieLineSep) << "after " << c.last;
            EXPECT_EQ(game->LastMunchiePos, y);
        }
    }
    // Timed spawns: every SpawnTime seconds, starting from what was left of the timer.
    game->ActiveMunchies.clear();
    // Half a second is 30 frames. After 29 the timer must still be running, and two more carry it
    // past zero even if the sum of the steps is rounded.
    game->MunchieTimer = 0.5;
    tick(29);
    EXPECT_EQ(game->ActiveMunchies.size(), 0u);
    tick(2);
    EXPECT_EQ(game->ActiveMunchies.size(), 1u);
    // The spawn came about one frame before this point, and that overshoot counts toward the next
    // interval, which makes up for the fraction the cast cuts off.
    tick(static_cast<int>(game->LevelInfo->SpawnTime * 60));
    EXPECT_EQ(game->ActiveMunchies.size(), 2u);
}

// Three stars need 30 coins, two need 20, and anything lower still gives one, even no coins at
// all.
TEST_F(GameplayTest, StarsFromTheCoinsLeft) {
    struct Case {
        int coins, stars, status;
    } cases[] = {{30, 3, SaveData::THREE_STAR},
                 {29, 2, SaveData::TWO_STAR},
                 {20, 2, SaveData::TWO_STAR},
                 {19, 1, SaveData::ONE_STAR},
                 {0, 1, SaveData::ONE_STAR}};
    // Moves up by one per case, so each case plays the level the previous one unlocked and the
    // check on level + 1 looks at a level not yet played.
    int level = 0;
    for (const auto& c : cases) {
        h->startLevel(level);
        game->CoinsRemaining = c.coins;
        game->gameOver();
        EXPECT_EQ(game->StarsEarned, c.stars) << c.coins << " coins";
        EXPECT_EQ(SaveData::Levels[level], c.status) << c.coins << " coins";
        EXPECT_EQ(SaveData::Levels[level + 1], SaveData::UNLOCKED);
        // Stars and saved status are already checked by now, so gameOver sets them at once. Only
        // the completion report comes later, within 61 frames, or just over a second.
        h->frames_(61);
        ASSERT_TRUE(h->completed);
        // The level is part of the pair, so a report left over from the previous case would not
        // match.
        EXPECT_EQ(*h->completed, std::make_pair(level, c.stars));
        ++level;
    }
}

TEST_F(GameplayTest, ADropBetweenWishesIsAWrongItem) {
    h->startLevel(1);
    ASSERT_TRUE(h->feedWish()) << h->failure;
    // The next wish comes one second after the meal; until then nothing is wanted.
    EXPECT_FALSE(game->TheShark->HungryFor);
    auto munchie = game->spawnMunchie();
    const int before = game->CoinsRemaining;
    const int left = game->LettersLeft;
    munchie->setStartPos(200, 300);
    h->dragOntoShark(*munchie);
    EXPECT_EQ(game->LettersLeft, left);
    EXPECT_FALSE(munchie->BeingDragged);
    EXPECT_FALSE(game->TheShark->Moving);  // off to ram a container
    // Moving turns true again when the shark is done with the container, so the coin count is
    // compared only after that.
    EXPECT_TRUE(h->waitFor([&] { return game->TheShark->Moving; }, 60));
    EXPECT_EQ(game->CoinsRemaining, before - 1);
    // The munchie glides back to its path.
    EXPECT_EQ(munchie->parent(), game);
    // The glide covers part of the remaining distance per update, so it approaches the path
    // without landing exactly on it; hence the tolerance of one pixel.
    EXPECT_NEAR(munchie->y(), munchie->IdealY, 1);
}

TEST_F(GameplayTest, AMunchieDriftsBobsAndGlidesBackWhenLetGo) {
    h->startLevel(8);  // speed 150, bob rate 6, bob 40
    auto m = game->spawnMunchie();
    m->setStartPos(100, 300);
    // A phase other than 0 would shift the sine and break the worked figures below.
    m->Phase = 0;
    m->update(0.5);
    // 100 + 150 * 0.5 = 175 for the drift; the bob is the sine of 6 * 0.5 = 3, times 40, around
    // the starting height of 300.
    EXPECT_DOUBLE_EQ(m->IdealX, 175);
    EXPECT_DOUBLE_EQ(m->IdealY, 300 + std::sin(3.0) * 40);
    EXPECT_DOUBLE_EQ(m->x(), 137.5);  // half way to the ideal point
    m->BeingDragged = true;
    m->setX(500);
    m->update(0.5);
    EXPECT_EQ(m->x(), 500);  // held still, while the ideal point moves on
    EXPECT_DOUBLE_EQ(m->IdealX, 250);
    m->BeingDragged = false;
    // A step of zero leaves the ideal point at 250, yet x still goes from 500 to 375. The glide
    // halves the gap once per call, however much time has passed.
    m->update(0);
    EXPECT_DOUBLE_EQ(m->x(), 375);
}

TEST_F(GameplayTest, LevelSizesAndTheFirstLevelsInstruction) {
    const int expected[] = {10, 10, 10, 15, 15, 15, 20, 20, 20, 36, 36, 36, 26, 26, 26, 36, 36, 36};
    for (int level = SaveData::NumLevels - 1; level >= 0; --level) {
        h->startLevel(level);
        EXPECT_EQ(game->LettersLeft, expected[level]) << "level " << level;
        game->backToMenu();
    }
    // Level index 0 plays its instruction and starts one second after it.
    game->start(0);
    // 31 frames are about half a second, too early for the level to run; the 70 after them take it
    // well past the second.
    h->frames_(31);
    EXPECT_FALSE(game->Running);
    EXPECT_TRUE(h->waitFor([&] { return game->Running; }, 70));
}

}  // namespace

// The limit is inclusive and applies to each axis by itself, so (60, -60) is eaten although it is
// about 85 pixels away in a straight line.
TEST_F(GameplayTest, AHeldMunchieIsEatenWithinSixtyPixelsOnEachAxis) {
    h->startLevel(1);
    auto& shark = *game->TheShark;
    ASSERT_TRUE(h->waitFor([&] { return shark.HungryFor && shark.Moving; }));
    // A copy, because a meal clears HungryFor and each later case has to put the same wish back.
    const std::string wanted = *shark.HungryFor;
    struct Case {
        double dx, dy;
        bool eaten;
    } cases[] = {{61, 0, false}, {-61, 0, false}, {0, 61, false}, {0, -61, false}, {61, 61, false},
                 {60, 0, true},  {-60, 0, true},  {0, 60, true},  {0, -60, true},  {60, -60, true}};
    for (const Case& c : cases) {
        // The shark holds still and wants the held munchie's item.
        shark.Moving = false;
        shark.HungryFor = wanted;
        auto munchie = game->spawnMunchie();
        munchie->Word = wanted;
        munchie->BeingDragged = true;
        // Stands in for a real drag: the munchie must be both marked as dragged and held by the
        // game for the next tick to test its distance.
        game->DragMunchie = munchie;
        munchie->setX(shark.x() + c.dx);
        munchie->setY(shark.y() + c.dy);
        const int left = game->LettersLeft;
        tick();
        EXPECT_EQ(game->LettersLeft, c.eaten ? left - 1 : left) << c.dx << "," << c.dy;
        EXPECT_EQ(game->DragMunchie == nullptr, c.eaten) << c.dx << "," << c.dy;
        // A munchie that was not eaten is still held here and would otherwise carry over into the
        // next case.
        game->DragMunchie.reset();
        munchie->BeingDragged = false;
    }
}

TEST_F(GameplayTest, TheFirstLevelsSceneryAndCoinsAreDrawnInTheWrittenOrder) {
    // Level 0's generator, drawn in the written order (kind, then x and y,
    // back row then front row; then each container's starting slot), gives
    // exactly this layout on the 1024-wide screen.
    enum Kind { ROCK = 1, CORAL = 2, PILING = 4 };  // by the thing's children
    struct Thing {
        Kind kind;
        double x, y;
    };
    // The first 15 entries are the back row; the front row's 16 begin where x drops to -42.
    const std::vector<Thing> things = {{CORAL, 0, 773},    {PILING, 73, 880},  {PILING, 143, 864}, {CORAL, 214, 771},
                                       {CORAL, 284, 817},  {PILING, 353, 912}, {CORAL, 427, 822},  {PILING, 489, 903},
                                       {PILING, 566, 905}, {CORAL, 631, 827},  {ROCK, 697, 877},   {CORAL, 769, 912},
                                       {ROCK, 836, 777},   {PILING, 906, 886}, {PILING, 973, 775}, {ROCK, -42, 870},
                                       {ROCK, 38, 875},    {CORAL, 104, 928},  {ROCK, 178, 912},   {ROCK, 251, 918},
                                       {CORAL, 315, 871},  {CORAL, 385, 897},  {ROCK, 460, 876},   {PILING, 518, 945},
                                       {ROCK, 587, 867},   {CORAL, 662, 891},  {CORAL, 734, 901},  {ROCK, 803, 941},
                                       {CORAL, 875, 853},  {CORAL, 945, 914},  {ROCK, 1008, 879}};
    // Coins in slots 1, 2 and 3 of each container, in the order they were made.
    const std::vector<std::array<int, 3>> coins = {{3, 3, 4}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1},
                                                   {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0},
                                                   {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0},
                                                   {0, 1, 0}, {1, 0, 0}, {1, 0, 0}};

    h->startLevel(0);
    ASSERT_EQ(gulpo::GulpoGame::LogicalScreenWidth, 1024);
    const auto& scenery = *game->Scenery;
    // Must stop the test on a mismatch, since the loop indexes things by child number.
    ASSERT_EQ(scenery.numChildren(), int(things.size()));
    for (int i = 0; i < scenery.numChildren(); ++i) {
        const auto* thing = dynamic_cast<const kivo::KivoObjectContainer*>(scenery.getChildAt(i).get());
        ASSERT_TRUE(thing) << i;
        EXPECT_EQ(thing->numChildren(), things[size_t(i)].kind) << "thing " << i;
        EXPECT_EQ(thing->x(), things[size_t(i)].x) << "thing " << i;
        EXPECT_EQ(thing->y(), things[size_t(i)].y) << "thing " << i;
    }
    // The table adds up to 30 coins, 10 in the first container and one in each of the other 20.
    ASSERT_EQ(game->CoinContainers.size(), coins.size());
    for (size_t i = 0; i < coins.size(); ++i) {
        std::array<int, 3> held{};
        for (int slot = 1; slot <= 3; ++slot) {
            const auto part = gulpo::GameAssets::part(*game->CoinContainers[i], "coin" + std::to_string(slot));
            const auto* holder = dynamic_cast<const kivo::KivoObjectContainer*>(part.get());
            // -1 tells a missing slot from an empty one, which holds 0 coins.
            held[size_t(slot - 1)] = holder ? holder->numChildren() : -1;
        }
        EXPECT_EQ(held, coins[i]) << "container " << i;
    }
}

TEST_F(GameplayTest, ASecondPlayFieldLeavesTheFirstOnesPlayersTheirClock) {
    h->startLevel(0);
    qob::Time& first = game->clock();
    qob::Time* secondClock = nullptr;
    {
        auto second = std::make_shared<Gameplay>(std::make_shared<gulpotest::StandInAssets>(),
                                                 gulpo::ScreenMetrics::logicalScreen());
        h->stage->addChild(second);
        second->init();
        // Kept past the field's life only to compare addresses; it must not be dereferenced after
        // the block.
        secondClock = &second->clock();
        EXPECT_NE(secondClock, &first);
        EXPECT_EQ(Gameplay::GameTime, secondClock);  // the alias follows the newest field
        // The stage holds a reference too, so without this the field would outlive the block.
        second->removeFromParent();
    }  // gone, and its clock with it
    EXPECT_NE(Gameplay::GameTime, secondClock);

    // The first field's shark and munchies still move, and the tweens they
    // started on their clock (the fin's pulse) still run on it.
    auto& shark = *game->TheShark;
    auto fin = gulpo::GameAssets::part(*shark.SharkImage, "fin");
    ASSERT_TRUE(fin);
    ASSERT_FALSE(game->ActiveMunchies.empty());
    auto munchie = game->ActiveMunchies.front();
    const double sharkX = shark.x(), munchieX = munchie->IdealX, finScale = fin->scaleY();
    EXPECT_EQ(&game->clock(), &first);
    // Not tick, because that follows the GameTime alias and might miss the first field's clock.
    for (int i = 0; i < 30; ++i) game->frameUpdate();
    EXPECT_NE(shark.x(), sharkX);
    EXPECT_GT(munchie->IdealX, munchieX);
    EXPECT_NE(fin->scaleY(), finScale);
}
