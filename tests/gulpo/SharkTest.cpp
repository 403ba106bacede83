// The shark on a real stage under the game clock: patrol and turning, the
// mouth timer, the thought bubble's modes, the spoken wish, wrong items and
// the final frenzy.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "gulpo/assets/Sounds.h"
#include "runtime/audio/Sound.h"
#include "tests/gulpo/PlayField.h"

namespace {

class SharkTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("gulpo-shark-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        h = std::make_unique<gulpotest::PlayField>(dir);
        shark = h->game->TheShark.get();
    }
    void TearDown() override {
        h.reset();
        std::filesystem::remove_all(dir);
    }
    // One game-clock update of 1/60 s, as at 60 frames per second.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) gulpo::Gameplay::GameTime->frameUpdate();
    }

    std::filesystem::path dir;
    std::unique_ptr<gulpotest::PlayField> h;
    gulpo::Shark* shark = nullptr;
};

TEST_F(SharkTest, PatrolRoundsTheExactPositionAndTurnsAtTheEdges) {
    shark->setPos(400.5, 679.5);
    EXPECT_EQ(shark->x(), 401);  // halves upward
    EXPECT_EQ(shark->y(), 680);
    EXPECT_EQ(shark->RealX, 400.5);

    // Going right, it turns on the update where RealX first reaches W - 20.
    const double w = gulpo::GulpoGame::LogicalScreenWidth;
    shark->setPos(w - 25, 680);
    tick();  // 200 / 60 = 3.33: RealX = w - 21.67, still going right
    EXPECT_GT(shark->Speed, 0);
    tick();  // w - 18.33: turns
    EXPECT_EQ(shark->Speed, -gulpo::Shark::TOP_SPEED);
    EXPECT_NEAR(shark->RealX, w - 25 + 2 * 200.0 / 60, 1e-9);
    EXPECT_EQ(shark->x(), std::floor(shark->RealX + 0.5));
    // The picture flips over 0.3 s while the shark already swims left.
    tick(9);
    EXPECT_LT(shark->RealX, w - 20);
    EXPECT_GT(shark->SharkImageHolder->scaleX(), -1);
    EXPECT_LT(shark->SharkImageHolder->scaleX(), 1);
    tick(10);
    EXPECT_DOUBLE_EQ(shark->SharkImageHolder->scaleX(), -1);

    // Going left, it turns at 20; the y never changes.
    shark->setPos(23, 680);
    tick(2);
    EXPECT_GT(shark->Speed, 0);
    EXPECT_EQ(shark->y(), 680);
}

TEST_F(SharkTest, MouthTimerSnapsOpenAndShutEvery96MillisecondsForASecond) {
    shark->Moving = false;
    shark->BitingTimer = 1000;
    struct Step {
        int update;  // updates done
        int timer;
        bool open;
    };
    // 1000 / 60 subtracted then truncated: 17 per update.
    // Open while the timer / 96 is even, so it starts open and snaps at 960, 864, ...
    const Step steps[] = {{1, 983, true}, {2, 966, true},   {3, 949, false}, {8, 864, false},
                          {9, 847, true}, {29, 507, false}, {58, 14, true},  {59, 0, false}};
    int done = 0;
    for (const auto& s : steps) {
        tick(s.update - done);
        done = s.update;
        EXPECT_EQ(shark->BitingTimer, s.timer) << "after " << s.update << " updates";
        EXPECT_EQ(shark->mouthOpen(), s.open) << "after " << s.update << " updates";
    }
    tick(5);
    EXPECT_EQ(shark->BitingTimer, 0);
    EXPECT_FALSE(shark->mouthOpen());
}

TEST_F(SharkTest, ThoughtBubbleModes) {
    h->startLevel(0);
    ASSERT_TRUE(shark->ThoughtBubbleShowing);
    EXPECT_TRUE(shark->ThoughtBubble->visible);

    // Short: shown again with the next wish, faded 2 seconds later.
    shark->setShowThoughtBubble(gulpo::Shark::BUBBLE_SHORT);
    EXPECT_FALSE(shark->ThoughtBubble->visible);
    shark->setHunger();
    EXPECT_TRUE(shark->ThoughtBubble->visible);
    tick(119);
    EXPECT_TRUE(shark->ThoughtBubble->visible);
    EXPECT_EQ(shark->ThoughtBubble->alpha, 1);
    tick(4);  // the 0.2-second fade has begun
    EXPECT_LT(shark->ThoughtBubble->alpha, 1);
    tick(15);
    EXPECT_FALSE(shark->ThoughtBubble->visible);
    EXPECT_EQ(shark->ThoughtBubble->alpha, 1);

    // Back to always during the hunger shows it at once; none hides it at once.
    shark->setShowThoughtBubble(gulpo::Shark::BUBBLE_ALWAYS);
    EXPECT_TRUE(shark->ThoughtBubble->visible);
    shark->setShowThoughtBubble(gulpo::Shark::BUBBLE_NONE);
    EXPECT_FALSE(shark->ThoughtBubble->visible);
    shark->setHunger();
    EXPECT_FALSE(shark->ThoughtBubble->visible);
    EXPECT_TRUE(shark->ThoughtBubbleShowing);
}

TEST_F(SharkTest, TheWishIsRevealedOnlyWhenTheHungerPhraseHasEnded) {
    // A silent hunger phrase of half a second, on the application clock.
    gulpo::Sounds::Mute = true;
    gulpo::Sounds::HungryFor = runtime::Sound::fromPCM(std::vector<float>(22050).data(), 22050, false, 44100);
    h->startLevel(1);
    EXPECT_TRUE(shark->HungryFor);
    EXPECT_FALSE(shark->HungerRevealed);
    // Until then spawns are random items, after it the wish comes when it is not on screen.
    h->frames_(29);
    EXPECT_FALSE(shark->HungerRevealed);
    h->frames_(3);
    EXPECT_TRUE(shark->HungerRevealed);
    for (const auto& m : h->game->ActiveMunchies) m->removeFromParent();
    h->game->ActiveMunchies.clear();
    EXPECT_EQ(h->game->spawnMunchie()->Word, *shark->HungryFor);
    gulpo::Sounds::Mute = false;
    gulpo::Sounds::HungryFor.reset();
}

TEST_F(SharkTest, WrongItemWithNoContainerLeftRemindsSoon) {
    h->startLevel(1);
    h->game->CoinContainers.clear();
    const auto wish = shark->HungryFor;
    shark->HungerRevealed = false;
    shark->wrongFood();
    EXPECT_TRUE(shark->Moving);  // nothing to ram
    tick(17);
    EXPECT_FALSE(shark->HungerRevealed);
    tick(2);  // 0.3 s after the (silent) yuck: the wish is spoken again
    EXPECT_TRUE(shark->HungerRevealed);
    EXPECT_EQ(shark->HungryFor, wish);
}

TEST_F(SharkTest, FrenzyWithNoMunchieSwimsBackAndEndsTheLevel) {
    h->startLevel(1);
    for (const auto& m : h->game->ActiveMunchies) m->removeFromParent();
    h->game->ActiveMunchies.clear();
    shark->setPos(700, 680);
    shark->eatEverything();
    EXPECT_FALSE(h->game->Running);
    EXPECT_TRUE(shark->FinalFrenzy);
    // 0.3 seconds back to the start point, then the level is over.
    const int titles = h->titleScreensOpened;
    int updates = 0;
    while (h->titleScreensOpened == titles && updates < 100) tick(), ++updates;
    EXPECT_NEAR(updates, 18, 1);
    EXPECT_FALSE(shark->FinalFrenzy);
    EXPECT_EQ(shark->x(), 400);
    EXPECT_EQ(shark->y(), 680);
    // It patrols on from there.
    tick();
    EXPECT_NEAR(shark->x(), 400, 4);
}

TEST_F(SharkTest, FrenzyBitesEveryMunchieLeft) {
    h->startLevel(1);
    h->waitFor([&] { return h->game->ActiveMunchies.size() >= 3; });
    const auto munchies = h->game->ActiveMunchies;
    shark->eatEverything();
    EXPECT_TRUE(h->waitFor([&] { return h->titleScreensOpened > 0; }, 600));
    EXPECT_TRUE(h->game->ActiveMunchies.empty());
    for (const auto& m : munchies) EXPECT_EQ(m->parent(), nullptr);
}

}  // namespace
