// The whole game played through the play harness: title screen, levels,
// pause dialog and reward, through pointer and key events at the positions
// the display tree gives, under virtual time, with the real asset library.
// Plays run in a small window (the layout is the same in logical pixels);
// the reward is drawn large enough to look at, under shots/.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/screens/LevelButton.h"
#include "gulpo/play/Munchie.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/play/Shark.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoStage.h"
#include "qob/Time.h"
#include "runtime/audio/SoundChannel.h"
#include "runtime/image/PngWriter.h"
#include "tests/support/PlayHarness.h"

using gulpo::SaveData;
using gulpotest::PlayHarness;

namespace {

namespace fs = std::filesystem;

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gulpo-play-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        play.reset();
        fs::remove_all(dir);
    }
    // A small window keeps the software rasteriser's work small; the game is
    // laid out the same in logical pixels whatever the window.
    PlayHarness& start(int width = 16, int height = 12, uint64_t seed = 1, bool touch = false) {
        play.reset();
        gulpotest::PlayOptions options;
        options.storeDir = dir;
        options.width = width;
        options.height = height;
        options.seed = seed;
        options.touch = touch;
        play = std::make_unique<PlayHarness>(options);
        EXPECT_TRUE(play->failure.empty()) << play->failure << "\n" << play->log;
        return *play;
    }
    // What the store on disk holds, read back as a fresh start reads it.
    std::vector<int32_t> saved() {
        play.reset();
        return PlayHarness::readSave(dir);
    }
    static std::vector<int32_t> statuses(std::initializer_list<int32_t> first) {
        std::vector<int32_t> all(first);
        all.resize(SaveData::NumLevels, SaveData::LOCKED);
        return all;
    }
    std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    }

    fs::path dir;
    std::unique_ptr<PlayHarness> play;
};

void shot(PlayHarness& h, const std::string& name) {
    auto picture = h.stage()->screenCapture();
    ASSERT_TRUE(picture);
    fs::create_directories(GULPO_SHOTS_DIR);
    EXPECT_TRUE(runtime::PngWriter::write(*picture, std::string(GULPO_SHOTS_DIR) + "/" + name + ".png"));
}

TEST_F(PlayTest, AFirstRunOpensLevelOneOnlyAndHighlightsIt) {
    auto& h = start();
    EXPECT_FALSE(h.lockedShown(0));
    EXPECT_TRUE(h.highlighted(0));
    EXPECT_EQ(h.starsShown(0), 0);
    for (int level = 1; level < SaveData::NumLevels; ++level) {
        EXPECT_TRUE(h.lockedShown(level)) << level + 1;
        EXPECT_FALSE(h.highlighted(level)) << level + 1;
        EXPECT_EQ(h.levelButton(level)->tint(), gulpo::LevelButton::LockedTint) << level + 1;
    }
    // A locked level does nothing when tapped.
    ASSERT_TRUE(h.tapLevel(1));
    h.frames(60);
    EXPECT_TRUE(h.titleScreen());
    EXPECT_FALSE(h.pauseButton());
}

// Level 1 without a wrong item, and the reward that follows on the title screen.
TEST_F(PlayTest, ACleanFirstLevelEarnsThreeStarsSavesThemAndOpensTheNext) {
    auto& h = start(256, 192);
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    EXPECT_EQ(h.coinsInPlace(), 30);
    ASSERT_TRUE(h.playToTheEnd()) << h.failure;
    EXPECT_EQ(h.coinsInPlace(), 30);
    EXPECT_EQ(h.starsShown(0), 0);  // the title screen first shows the statuses from before
    // The reward begins a second after the title screen opened; the coins take 1.5 s.
    h.frames(60 + 80);
    shot(h, "reward-in-play");
    ASSERT_TRUE(h.waitForReward()) << h.failure;
    shot(h, "reward-in-play-done");
    EXPECT_EQ(h.starsShown(0), 3);
    EXPECT_EQ(h.coinsInPlace(), 0);  // all flown to the button
    EXPECT_FALSE(h.lockedShown(1));
    EXPECT_TRUE(h.highlighted(1));
    EXPECT_FALSE(h.highlighted(0));
    EXPECT_TRUE(h.lockedShown(2));
    EXPECT_EQ(saved(), statuses({SaveData::THREE_STAR, SaveData::UNLOCKED}));
}

TEST_F(PlayTest, OneWrongItemKnocksExactlyOneCoinLooseAndCostsAStar) {
    auto& h = start();
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    ASSERT_TRUE(h.feedWrong()) << h.failure;
    EXPECT_EQ(h.coinsInPlace(), 29);
    ASSERT_TRUE(h.playToTheEnd()) << h.failure;
    EXPECT_EQ(h.coinsInPlace(), 29);
    ASSERT_TRUE(h.waitForReward()) << h.failure;
    EXPECT_EQ(h.starsShown(0), 2);
    EXPECT_FALSE(h.lockedShown(1));
    EXPECT_EQ(saved(), statuses({SaveData::TWO_STAR, SaveData::UNLOCKED}));
}

// What a player sees of a level: where each piece of scenery stands, how
// many coins each container slot holds, and the lines the first munchies
// appear on.
struct LevelLook {
    std::vector<double> scenery;
    std::vector<int> coins;
    std::vector<double> spawnLines;
};

LevelLook lookAt(PlayHarness& h, int level) {
    LevelLook look;
    std::vector<std::weak_ptr<gulpo::Munchie>> seen;
    h.afterFrame = [&] {
        for (const auto& m : h.munchies()) {
            const bool known = std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.lock() == m; });
            if (known) continue;
            seen.push_back(m);
            look.spawnLines.push_back(m->y());
        }
    };
    EXPECT_TRUE(h.startLevel(level)) << h.failure;
    auto* scenery = dynamic_cast<kivo::KivoObjectContainer*>(PlayHarness::named(*h.playField(), "Scenery"));
    for (int i = 0; scenery && i < scenery->numChildren(); ++i) {
        look.scenery.push_back(scenery->getChildAt(i)->x());
        look.scenery.push_back(scenery->getChildAt(i)->y());
    }
    look.coins = h.coinSlots();
    EXPECT_TRUE(h.waitFor([&] { return look.spawnLines.size() >= 6; }));
    look.spawnLines.resize(6);
    h.afterFrame = nullptr;
    return look;
}

TEST_F(PlayTest, TheSameLevelPlayedTwiceLooksAndSpawnsTheSame) {
    // The scenery and its coins come from the level's own generator; with
    // the runtime's random source seeded alike, the spawn lines repeat too.
    PlayHarness::writeSave(dir, statuses({4, 4, 4, 4, 1}));
    const auto first = lookAt(start(16, 12, 7), 4);
    const auto second = lookAt(start(16, 12, 7), 4);
    EXPECT_EQ(second.scenery, first.scenery);
    EXPECT_EQ(second.coins, first.coins);
    EXPECT_EQ(second.spawnLines, first.spawnLines);
    int coins = 0;
    for (int c : first.coins) coins += c;
    EXPECT_EQ(coins, 30);

    // Another level looks different; going back to the first gives its scenery again.
    auto& h = *play;
    ASSERT_TRUE(h.pauseWithButton() && h.backToMenu()) << h.failure;
    const auto other = lookAt(h, 3);
    EXPECT_NE(other.scenery, first.scenery);
    ASSERT_TRUE(h.pauseWithButton() && h.backToMenu()) << h.failure;
    const auto again = lookAt(h, 4);
    EXPECT_EQ(again.scenery, first.scenery);
    EXPECT_EQ(again.coins, first.coins);
}

// The state of play that the game clock moves.
struct GameClockLook {
    double sharkX = 0;
    std::vector<double> munchieX, waves, emitters;
    bool operator==(const GameClockLook&) const = default;
};

GameClockLook lookAtGameClock(PlayHarness& h) {
    GameClockLook look;
    auto* field = h.playField();
    look.sharkX = h.shark()->x();
    for (const auto& m : h.munchies()) look.munchieX.push_back(m->x());
    for (int i = 0; i < field->numChildren(); ++i)
        if (auto* wave = dynamic_cast<kivo::KivoAnim*>(field->getChildAt(i).get()))
            look.waves.push_back(wave->scaleY());
    std::function<void(kivo::KivoObject&)> emittersIn = [&](kivo::KivoObject& o) {
        if (auto* e = dynamic_cast<kivo::KivoEmitter*>(&o)) look.emitters.push_back(e->CurrTime);
        if (auto* c = dynamic_cast<kivo::KivoObjectContainer*>(&o); c && !dynamic_cast<kivo::KivoAnim*>(&o))
            for (int i = 0; i < c->numChildren(); ++i) emittersIn(*c->getChildAt(i));
    };
    emittersIn(*field);
    return look;
}

TEST_F(PlayTest, PauseFreezesTheGameClockWhileTheApplicationClockAndSoundsGoOn) {
    auto& h = start();
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    ASSERT_TRUE(h.feedWish()) << h.failure;  // the meal leaves emitters and an eating noise going
    const auto soundPlaying = [] {
        return std::any_of(gulpo::Sounds::EffectChannels.begin(), gulpo::Sounds::EffectChannels.end(),
                           [](const auto& slot) { return slot.Channel != nullptr; });
    };
    ASSERT_TRUE(h.waitFor(soundPlaying, 40));
    ASSERT_TRUE(h.pauseWithButton()) << h.failure;
    EXPECT_FALSE(h.pauseButton());

    const auto frozen = lookAtGameClock(h);
    ASSERT_FALSE(frozen.waves.empty());
    ASSERT_FALSE(frozen.emitters.empty());
    ASSERT_FALSE(frozen.munchieX.empty());
    const double gameTime = gulpo::Gameplay::GameTime->CurrTime;
    const double appTime = qob::Time::Singleton->CurrTime;
    std::vector<std::pair<std::shared_ptr<runtime::SoundChannel>, double>> playing;
    for (const auto& slot : gulpo::Sounds::EffectChannels)
        if (slot.Channel) playing.emplace_back(slot.Channel, slot.Channel->position());
    ASSERT_FALSE(playing.empty());

    h.frames(120);
    EXPECT_EQ(lookAtGameClock(h), frozen);
    EXPECT_EQ(gulpo::Gameplay::GameTime->CurrTime, gameTime);
    EXPECT_GE(qob::Time::Singleton->CurrTime, appTime + 2 - 1e-9);
    for (const auto& [channel, position] : playing) EXPECT_GT(channel->position(), position);
    // The next wish comes a second of game time after the meal: not while paused.
    EXPECT_FALSE(h.wish());

    ASSERT_TRUE(h.resume()) << h.failure;
    h.frames(10);
    EXPECT_GT(gulpo::Gameplay::GameTime->CurrTime, gameTime);
    EXPECT_NE(lookAtGameClock(h), frozen);
    ASSERT_TRUE(h.waitFor([&] { return h.wish().has_value(); }, 120));

    // Escape pauses as the button does; on the title screen it does nothing.
    ASSERT_TRUE(h.pauseWithEscape()) << h.failure;
    const double heldAt = gulpo::Gameplay::GameTime->CurrTime;
    h.frames(30);
    EXPECT_EQ(gulpo::Gameplay::GameTime->CurrTime, heldAt);
    ASSERT_TRUE(h.backToMenu()) << h.failure;
    h.key(gulpo::GulpoGame::KeyEscape);
    h.frames(30);
    EXPECT_FALSE(h.pauseDialog());
    EXPECT_TRUE(h.titleScreen());
}

int titleScreensOn(PlayHarness& h) {
    int n = 0;
    for (int i = 0; i < h.stage()->numChildren(); ++i)
        n += dynamic_cast<gulpo::TitleScreen*>(h.stage()->getChildAt(i).get()) != nullptr;
    return n;
}

TEST_F(PlayTest, LeavingForTheMenuSavesNothing) {
    auto& h = start();
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    ASSERT_TRUE(h.feedWish() && h.feedWish()) << h.failure;
    // Left within the second before the shark's next wish.
    ASSERT_TRUE(h.pauseWithButton()) << h.failure;
    ASSERT_TRUE(h.backToMenu()) << h.failure;
    EXPECT_TRUE(h.munchies().empty());
    h.frames(20 * 60);
    EXPECT_FALSE(h.wish());  // the shark wishes for nothing behind the title screen
    EXPECT_EQ(titleScreensOn(h), 1);
    EXPECT_EQ(h.starsShown(0), 0);
    EXPECT_TRUE(h.highlighted(0));
    EXPECT_TRUE(filesIn(dir).empty());  // a first run writes its progress only when a level is completed
    // The level can be played again from the start.
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    EXPECT_EQ(h.coinsInPlace(), 30);
    play.reset();
    EXPECT_TRUE(filesIn(dir).empty());
}

// Counts the playbacks of `sounds` begun from now on (a new playback in an effect slot).
struct Heard {
    PlayHarness& h;
    std::vector<gulpo::SoundPtr> sounds;
    int count = 0;
    std::vector<std::weak_ptr<runtime::SoundChannel>> seen;
    Heard(PlayHarness& harness, std::vector<gulpo::SoundPtr> listenFor) : h(harness), sounds(std::move(listenFor)) {
        h.afterFrame = [this] {
            for (const auto& slot : gulpo::Sounds::EffectChannels) {
                if (!slot.Channel || std::find(sounds.begin(), sounds.end(), slot.OriginalSound) == sounds.end())
                    continue;
                const bool known =
                    std::any_of(seen.begin(), seen.end(), [&](const auto& w) { return w.lock() == slot.Channel; });
                if (!known) {
                    seen.push_back(slot.Channel);
                    ++count;
                }
            }
        };
    }
    ~Heard() { h.afterFrame = nullptr; }
};

// The child finished the level: leaving in the final frenzy, or in the
// second before it, keeps its result (once, with its reward), and the
// frenzy says nothing more behind the title screen.
TEST_F(PlayTest, LeavingAfterTheLastMealKeepsTheFinishedLevel) {
    struct Case {
        const char* when;
        bool inFrenzy;
    };
    for (const Case c : {Case{"during the final frenzy", true}, Case{"in the second before the frenzy", false}}) {
        SCOPED_TRACE(c.when);
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto& h = start();
        ASSERT_TRUE(h.startLevel(0)) << h.failure;
        while (h.playField()->LettersLeft > 0) ASSERT_TRUE(h.feedWish()) << h.failure;
        if (c.inFrenzy) {
            ASSERT_TRUE(h.waitFor([&] { return h.shark()->FinalFrenzy; }, 3 * 60));
            h.frames(150);  // "hungry for everything", then the first bites
        }
        ASSERT_TRUE(h.pauseWithButton()) << h.failure;
        {
            Heard frenzy(h, {gulpo::Sounds::HungryFor, gulpo::Sounds::Everything, gulpo::Sounds::Bite});
            ASSERT_TRUE(h.backToMenu()) << h.failure;
            ASSERT_TRUE(h.waitForReward()) << h.failure;
            h.frames(10 * 60);
            EXPECT_EQ(titleScreensOn(h), 1);
            EXPECT_EQ(frenzy.count, 0) << "the frenzy went on behind the title screen";
        }
        EXPECT_EQ(h.starsShown(0), 3);
        EXPECT_FALSE(h.lockedShown(1));
        EXPECT_TRUE(h.highlighted(1));
        EXPECT_EQ(h.shark()->y(), 680);  // patrolling again
        EXPECT_EQ(saved(), statuses({SaveData::THREE_STAR, SaveData::UNLOCKED}));
    }
}

// The next level slides in before it starts: no pause until it is in play.
TEST_F(PlayTest, ThePauseButtonWaitsUntilTheNextLevelIsInPlay) {
    auto& h = start();
    ASSERT_TRUE(h.finishLevel(0)) << h.failure;
    ASSERT_TRUE(h.tapLevel(1)) << h.failure;
    h.frames(3);
    auto* button = PlayHarness::named(*h.playField(), "PauseButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(h.pauseButton());
    if (auto centre = h.windowCentre(*button)) h.tap(*centre);
    ASSERT_TRUE(h.waitFor([&] { return !h.munchies().empty(); }, 60)) << "the level did not start";
    EXPECT_FALSE(h.pauseDialog());
    const double gameTime = gulpo::Gameplay::GameTime->CurrTime;
    h.frames(10);
    EXPECT_GT(gulpo::Gameplay::GameTime->CurrTime, gameTime);
    EXPECT_TRUE(h.pauseButton());
}

// Every level in a row, each opened by the one before and suggested by the
// title screen; the progress on disk then holds three stars for all.
TEST_F(PlayTest, AllEighteenLevelsCanBeFinishedInOneRun) {
    auto& h = start();
    for (int level = 0; level < SaveData::NumLevels; ++level) {
        ASSERT_TRUE(h.highlighted(level)) << "level " << level + 1;
        ASSERT_TRUE(h.finishLevel(level)) << "level " << level + 1 << ": " << h.failure << "\n" << h.log;
        EXPECT_EQ(h.starsShown(level), 3) << "level " << level + 1;
    }
    for (int level = 0; level < SaveData::NumLevels; ++level) EXPECT_FALSE(h.highlighted(level));
    EXPECT_EQ(saved(), std::vector<int32_t>(SaveData::NumLevels, SaveData::THREE_STAR));
}

// ---- played the way a young child plays -------------------------------------------

// A point of the water far from every munchie and from the shark's line, in stage space.
kivo::Point openWater() { return {gulpo::GulpoGame::LogicalScreenWidth / 2.0, 640}; }

kivo::Point plus(kivo::Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// A let-go letter glides back to the path its drift and bob would give it.
bool backOnItsPath(const gulpo::Munchie& m) { return std::abs(m.x() - m.IdealX) < 1 && std::abs(m.y() - m.IdealY) < 1; }

// A letter let go however it happens drifts on by itself, and the next
// press on empty water leaves it where it is.
TEST_F(PlayTest, ALetterLetGoAnywhereDriftsOnAndStaysLetGo) {
    enum class LetGo { RELEASED_OUTSIDE, POINTER_LEAVES, FINGER_LIFTED_OUTSIDE };
    struct Case {
        const char* how;
        LetGo letGo;
    };
    for (const Case c : {Case{"the mouse released outside the window", LetGo::RELEASED_OUTSIDE},
                         Case{"the pointer leaving the window while pressed", LetGo::POINTER_LEAVES},
                         Case{"a finger lifted outside the window", LetGo::FINGER_LIFTED_OUTSIDE}}) {
        SCOPED_TRACE(c.how);
        auto& h = start(64, 48, 1, c.letGo == LetGo::FINGER_LIFTED_OUTSIDE);
        ASSERT_TRUE(h.startLevel(0)) << h.failure;
        kivo::Point pressed;
        auto munchie = h.grab(pressed);
        ASSERT_TRUE(munchie) << h.failure;
        ASSERT_TRUE(munchie->BeingDragged);
        const kivo::Point edge{62, pressed.y}, outside{64 + 30, pressed.y};
        h.moveTo(edge);
        if (c.letGo == LetGo::POINTER_LEAVES) h.leaveWindow();
        else h.release(outside);
        h.frames(2);
        EXPECT_FALSE(munchie->BeingDragged);
        h.frames(30);
        EXPECT_TRUE(backOnItsPath(*munchie)) << "the letter stands still at " << munchie->x();
        if (c.letGo == LetGo::POINTER_LEAVES) h.release(outside);

        const kivo::Point water = h.windowPosOfStagePoint(openWater());
        h.press(water);
        h.moveTo(plus(water, 2, 0));
        const kivo::Point finger = openWater();
        EXPECT_GT(std::hypot(munchie->x() - finger.x, munchie->y() - finger.y), 150)
            << "the letter jumped to the finger";
        EXPECT_FALSE(munchie->BeingDragged);
        h.release(plus(water, 2, 0));
    }
}

// On a touch screen the letter stays with the finger that took it: a second
// finger neither moves it nor lets it go.
TEST_F(PlayTest, ASecondFingerLeavesTheLetterWithTheFirst) {
    auto& h = start(64, 48, 1, true);
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    kivo::Point first;
    auto munchie = h.grab(first, false, 1);
    ASSERT_TRUE(munchie) << h.failure;
    const kivo::Point water = h.windowPosOfStagePoint(openWater());
    const double stageUnitsPerPixel = 1 / h.stage()->scaleX();

    h.press(water, 2);
    kivo::Point held = munchie->localToGlobal();
    h.moveTo(plus(water, 3, -1), 2);
    EXPECT_EQ(munchie->localToGlobal().x, held.x) << "the second finger moved the letter";
    h.moveTo(plus(first, 2, 0), 1);
    EXPECT_NEAR(munchie->localToGlobal().x, held.x + 2 * stageUnitsPerPixel, 1e-6);
    h.release(plus(water, 3, -1), 2);
    EXPECT_TRUE(munchie->BeingDragged) << "lifting the second finger let the letter go";
    held = munchie->localToGlobal();
    h.moveTo(plus(first, 4, 0), 1);
    EXPECT_NEAR(munchie->localToGlobal().x, held.x + 2 * stageUnitsPerPixel, 1e-6);

    h.release(plus(first, 4, 0), 1);
    EXPECT_FALSE(munchie->BeingDragged);
    h.frames(30);
    EXPECT_TRUE(backOnItsPath(*munchie));
    // And the next finger takes a letter as the first did.
    kivo::Point next;
    auto again = h.grab(next, false, 7);
    ASSERT_TRUE(again) << h.failure;
    EXPECT_TRUE(again->BeingDragged);
    h.release(next, 7);
}

TEST_F(PlayTest, ALetterHeldWhenTheGamePausesIsLetGo) {
    auto& h = start();
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    kivo::Point pressed;
    auto munchie = h.grab(pressed);
    ASSERT_TRUE(munchie) << h.failure;
    pressed = plus(pressed, 0, 2);
    h.moveTo(pressed);
    ASSERT_TRUE(h.pauseWithEscape()) << h.failure;
    h.release(pressed);  // under the dimmer
    ASSERT_TRUE(h.resume()) << h.failure;
    h.frames(2);
    EXPECT_FALSE(munchie->BeingDragged);
    h.frames(30);
    EXPECT_TRUE(backOnItsPath(*munchie)) << "the letter stays frozen after the pause";
}

// A synthetic click (press and release together) or a tap shorter than a
// frame is a whole press: it starts the level.
TEST_F(PlayTest, APressAndReleaseWithinOneFrameStartsALevel) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        auto& h = start(16, 12, 1, touch);
        auto* button = h.levelButton(0);
        ASSERT_TRUE(button);
        h.tapInOneFrame(*h.windowCentre(*button));
        EXPECT_TRUE(h.waitFor([&] { return !h.titleScreen() && h.pauseButton(); }, 10 * 60)) << "no level started";
    }
}

// The head is where the eat test looks: the wanted letter let go on the
// shark's mouth is eaten, whichever way the shark swims.
TEST_F(PlayTest, AWantedLetterLetGoOnTheSharksMouthIsEaten) {
    auto& h = start(256, 192);
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    std::set<int> headings;
    for (int meal = 0; meal < 8 && headings.size() < 2; ++meal) {
        auto* shark = h.shark();
        // Not while it turns: the picture is mirrored half way then.
        ASSERT_TRUE(h.waitFor([&] { return std::abs(shark->SharkImageHolder->scaleX()) == 1 && shark->Moving; }));
        kivo::Point pressed;
        auto munchie = h.grab(pressed, true);
        ASSERT_TRUE(munchie) << h.failure;
        const int facing = shark->SharkImageHolder->scaleX() > 0 ? 1 : -1;
        auto* head = PlayHarness::named(*shark, "head_closed");
        ASSERT_TRUE(head);
        const auto box = head->getBounds(h.stage());
        ASSERT_TRUE(box);
        // The mouth: a little behind the tip of the head, on the shark's line.
        const double tip = facing > 0 ? box->right() : box->left();
        const kivo::Point mouth{tip - facing * 25 + shark->Speed / 60, shark->y()};
        const kivo::Point from = munchie->localToGlobal();
        const kivo::Point finger = h.stage()->getInverseLocalTransform().transformPoint(pressed.x, pressed.y);
        h.moveTo(h.windowPosOfStagePoint({mouth.x - (from.x - finger.x), mouth.y - (from.y - finger.y)}));
        EXPECT_NE(munchie->parent(), h.playField()) << "let go on the mouth facing " << facing << ", not eaten";
        h.release(h.windowPosOfStagePoint(mouth));
        headings.insert(facing);
        ASSERT_TRUE(h.waitFor([&] { return h.wish().has_value(); }, 5 * 60));
    }
    EXPECT_EQ(headings.size(), 2u) << "fed the shark facing one way only";
}

TEST_F(PlayTest, ThePauseButtonGoesWithTheLevel) {
    auto& h = start();
    ASSERT_TRUE(h.finishLevel(0)) << h.failure;
    EXPECT_FALSE(h.pauseButton()) << "a pause button on the title screen after the level";
    ASSERT_TRUE(h.startLevel(1)) << h.failure;
    ASSERT_TRUE(h.pauseWithButton() && h.backToMenu()) << h.failure;
    h.frames(60);
    EXPECT_FALSE(h.pauseButton());
}

// The thought bubble and its letter stay whole on screen all along the patrol.
TEST_F(PlayTest, TheThoughtBubbleStaysWholeAtBothEndsOfThePatrol) {
    auto& h = start(512, 384);
    ASSERT_TRUE(h.startLevel(0)) << h.failure;
    const double w = gulpo::GulpoGame::LogicalScreenWidth;
    auto* shark = h.shark();
    bool right = false, left = false;
    for (int f = 0; f < 13 * 60 && !(right && left); ++f) {
        h.frame();
        auto& bubble = *shark->ThoughtBubble;
        if (!PlayHarness::showing(bubble) || bubble.scaleX() != 1) continue;
        const auto box = bubble.getBounds(h.stage());
        ASSERT_TRUE(box);
        EXPECT_GE(box->left(), 0) << "the bubble is cut off at the left, shark at " << shark->x();
        EXPECT_LE(box->right(), w) << "the bubble is cut off at the right, shark at " << shark->x();
        if (!right && shark->x() >= w - 21) {
            right = true;
            shot(h, "bubble-at-the-right-end");
        }
        left = left || shark->x() <= 21;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(right && left) << "the shark did not reach both ends";
}

// Every press is answered where the child sees it: a locked level shakes
// its chains and knocks softly, an open one dips before its level starts,
// and a held letter grows and comes in front until it is let go.
TEST_F(PlayTest, APressIsAnsweredAtOnce) {
    auto& h = start(512, 384);
    {
        Heard knock(h, {gulpo::Sounds::Locked});
        auto* chains = PlayHarness::named(*h.levelButton(1), "chains");
        ASSERT_TRUE(chains);
        h.press(*h.windowCentre(*h.levelButton(1)));
        EXPECT_TRUE(h.waitFor([&] { return std::abs(chains->rotation()) > 2; }, 10)) << "the lock did not shake";
        h.frames(2);
        shot(h, "locked-level-press");
        h.release(*h.windowCentre(*h.levelButton(1)));
        EXPECT_EQ(knock.count, 1);
        h.frames(40);
        EXPECT_EQ(chains->rotation(), 0);
        EXPECT_TRUE(h.titleScreen());
    }
    auto button = h.titleScreen()->Buttons[0];
    const double rest = button->scaleX();
    double smallest = rest;
    h.tap(*h.windowCentre(*button));
    ASSERT_TRUE(h.waitFor(
        [&] {
            if (!h.titleScreen()) return true;
            smallest = std::min(smallest, button->scaleX());
            return false;
        },
        60));
    EXPECT_LT(smallest, rest * 0.95) << "the pressed button did not show it";
    ASSERT_TRUE(h.waitFor([&] { return h.pauseButton() && h.munchies().size() >= 2; }, 10 * 60));

    kivo::Point pressed;
    auto munchie = h.grab(pressed);
    ASSERT_TRUE(munchie) << h.failure;
    // Over the others, where it can be seen.
    const kivo::Point from = munchie->localToGlobal();
    const kivo::Point finger = h.stage()->getInverseLocalTransform().transformPoint(pressed.x, pressed.y);
    const kivo::Point middle{gulpo::GulpoGame::LogicalScreenWidth / 2.0, 330};
    pressed = h.windowPosOfStagePoint({middle.x - (from.x - finger.x), middle.y - (from.y - finger.y)});
    h.moveTo(pressed);
    h.frames(10);
    EXPECT_NEAR(munchie->scaleX(), gulpo::Gameplay::HeldScale, 1e-9);
    EXPECT_NEAR(munchie->scaleY(), gulpo::Gameplay::HeldScale, 1e-9);
    auto* field = h.playField();
    EXPECT_EQ(field->getChildIndex(munchie.get()), field->numChildren() - 1) << "the held letter is not in front";
    shot(h, "held-letter");
    h.release(pressed);
    h.frames(15);
    EXPECT_NEAR(munchie->scaleX(), 1, 1e-9);
    EXPECT_NEAR(munchie->scaleY(), 1, 1e-9);
}

}  // namespace
