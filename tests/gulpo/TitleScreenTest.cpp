// The title screen and its level buttons on a real headless stage: the looks
// of each status, the layout and the suggested level, the reward after a
// level (stars one by one, chains bursting, the highlight moving on), and the
// pause dialog and dimmer opening only once.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "gulpo/screens/Dimmer.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/screens/LevelButton.h"
#include "gulpo/screens/PauseDialog.h"
#include "gulpo/screens/Retired.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStage.h"
#include "kivo/events/TouchEvent.h"
#include "qob/Time.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundChannel.h"
#include "tests/runtime/gpu/HeadlessGpu.h"
#include "tests/support/StandInAssets.h"

using gulpo::GulpoGame;
using gulpo::LevelButton;
using gulpo::SaveData;
using gulpo::Sounds;
using gulpo::TitleScreen;
using kivo::KivoObjectContainer;

namespace {

std::shared_ptr<runtime::Sound> silence(double ms) {
    std::vector<float> s(static_cast<size_t>(ms * runtime::Mixer::RATE / 1000));
    return runtime::Sound::fromPCM(s.data(), s.size(), false, runtime::Mixer::RATE);
}

class TitleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime::AudioOutput::get().followFrames();
        gputest::startHeadless(1024, 768);
        qob::Time::init();
        stage = kivo::KivoStage::create(runtime::NativeApp::get(), [](const auto&) {});
        runtime::NativeApp::get().runFrame();
        GulpoGame::GameStage = stage;
        GulpoGame::LogicalScreenWidth = 1024;
        art = std::make_shared<gulpotest::StandInAssets>();
        gulpo::GameAssets::Current = art;
        // Only the first level is open, so a title screen opened without further changes suggests
        // level index 0.
        SaveData::Levels.fill(SaveData::LOCKED);
        SaveData::Levels[0] = SaveData::UNLOCKED;
        // Two separate sound objects, since frame() tells a star's hit from a chain burst by
        // comparing pointers.
        Sounds::SynthHit = silence(20);
        Sounds::Chain = silence(20);
        Sounds::EffectChannels = {};
    }
    void TearDown() override {
        // A test may have left the title screen already, in which case Singleton is null.
        if (TitleScreen::Singleton) TitleScreen::Singleton->removeFromParent();
        gulpo::PauseDialog::close();
        gulpo::Dimmer::DimQuad.reset();
        gulpo::Retired::release();
        GulpoGame::GameStage.reset();
        stage.reset();
        gulpo::GameAssets::Current = previousAssets;
    }
    // One frame of the application clock; returns how many SynthHit and Chain sounds started in it.
    std::array<int, 2> frame() {
        runtime::NativeApp::get().runFrame();
        qob::Time::Singleton->frameUpdate();
        std::array<int, 2> started{};
        // A playback stays in its slot for several calls or less, so it counts only in the first
        // frame that finds its channel. The slots are read straight after the clock step, before a
        // sound begun in that step can end.
        for (const auto& slot : Sounds::EffectChannels) {
            if (!slot.Channel || seen.count(slot.Channel)) continue;
            seen.insert(slot.Channel);  // held, so no later playback can reuse its address
            if (slot.OriginalSound == Sounds::SynthHit) ++started[0];
            if (slot.OriginalSound == Sounds::Chain) ++started[1];
        }
        return started;
    }
    // Set the level statuses before calling this: the buttons take their state, and the screen its
    // highlight, while it is being built. The returned pointer keeps the screen alive for checks
    // after it has left the stage.
    std::shared_ptr<TitleScreen> openTitle() {
        auto title = std::make_shared<TitleScreen>(1024);
        stage->addChild(title);
        return title;
    }
    static int filledStars(const LevelButton& b) {
        int n = 0;
        for (const auto& star : b.parts().Filled) n += star->visible ? 1 : 0;
        return n;
    }

    std::shared_ptr<kivo::KivoStage> stage;
    std::shared_ptr<gulpotest::StandInAssets> art;
    // Initialised when the fixture is constructed, which is before SetUp replaces Current, so it
    // holds the assets to put back.
    std::shared_ptr<gulpo::GameAssets> previousAssets = gulpo::GameAssets::Current;
    std::set<std::shared_ptr<runtime::SoundChannel>> seen;
};

}  // namespace

TEST_F(TitleScreenTest, EachStatusShowsItsPieces) {
    struct Case {
        int32_t state;
        bool name, frames, chains;
        int filled;
        uint32_t tint;
    };
    // From status 2 upward the number of filled stars is the status less one: 4 shows three.
    // Status 0 is the locked look, with chains and a tint and without the name or star frames.
    for (const Case c : {Case{0, false, false, true, 0, 0xAA99AA}, Case{1, true, true, false, 0, 0xFFFFFF},
                         Case{2, true, true, false, 1, 0xFFFFFF}, Case{3, true, true, false, 2, 0xFFFFFF},
                         Case{4, true, true, false, 3, 0xFFFFFF}}) {
        // The button looks its status up by level index, so this has to be written before the
        // button is constructed.
        SaveData::Levels[5] = c.state;
        for (bool highlighted : {false, true}) {
            LevelButton button(5, highlighted, art->levelButton());
            const auto& parts = button.parts();
            EXPECT_EQ(button.State, c.state);
            EXPECT_EQ(parts.LevelName->visible, c.name) << c.state;
            for (const auto& frame : parts.Frames) EXPECT_EQ(frame->visible, c.frames) << c.state;
            EXPECT_EQ(parts.Chains->visible, c.chains) << c.state;
            if (c.state != 0) {
                for (int i = 0; i < 3; ++i) EXPECT_EQ(parts.Filled[i]->visible, i < c.filled) << c.state << " #" << i;
            }
            EXPECT_EQ(button.tint(), c.tint) << c.state;
            EXPECT_DOUBLE_EQ(button.scaleX(), highlighted ? 1.1 : 1);
            EXPECT_DOUBLE_EQ(button.scaleY(), highlighted ? 1.1 : 1);
        }
    }
}

TEST_F(TitleScreenTest, EighteenButtonsInThreeRowsOfSixCentredOnTheScreen) {
    for (int32_t width : {1024, 1365}) {
        // For a width of 1024 the first column is at 130 and the sixth at 880; for 1365 the first
        // is at 300.5, so the half pixel is kept. The rows are at 250, 400 and 550.
        const double x0 = width * 0.5 - 382;
        for (int32_t i = 0; i < 18; ++i) {
            const auto at = TitleScreen::buttonPosition(i, width);
            EXPECT_DOUBLE_EQ(at.x, x0 + 150 * (i % 6)) << width << " #" << i;
            EXPECT_DOUBLE_EQ(at.y, 250 + 150 * (i / 6)) << width << " #" << i;
        }
    }
    auto title = openTitle();
    ASSERT_EQ(title->Buttons.size(), 18u);
    EXPECT_EQ(title->Buttons[17]->x(), 130 + 750);
    EXPECT_EQ(title->Title->x(), (1024 - 300) * 0.5);
    EXPECT_EQ(title->Title->y(), 80);
}

TEST_F(TitleScreenTest, TheSuggestedLevelIsTheFirstUnlockedElseTheFirstWithoutThreeStars) {
    struct Case {
        std::vector<int32_t> start;  // the first statuses; the rest stay as filled
        int32_t fill;
        int32_t highlighted;
    };
    // In the second case index 2 wins although index 1 also lacks a third star, because an
    // unlocked level goes first. In the third nothing is merely unlocked, so index 1 with its one
    // star is chosen. With three stars everywhere the result is -1 and no button is highlighted.
    for (const auto& c :
         {Case{{1}, 0, 0}, Case{{4, 3, 1}, 0, 2}, Case{{4, 2, 4}, 4, 1}, Case{{}, 4, -1}, Case{{4, 4}, 3, 2}}) {
        SaveData::Levels.fill(c.fill);
        for (size_t i = 0; i < c.start.size(); ++i) SaveData::Levels[i] = c.start[i];
        EXPECT_EQ(TitleScreen::findHighlightedLevel(), c.highlighted);
        auto title = openTitle();
        for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(title->Buttons[i]->Highlighted, i == c.highlighted) << i;
        // Taken off before the next case opens its own title screen.
        title->removeFromParent();
    }
}

TEST_F(TitleScreenTest, TwoStarsPopInOneByOneThenTheNextLevelLosesItsChainsAndTakesTheHighlight) {
    auto title = openTitle();
    // The play field saves the result right after the title screen is built.
    SaveData::Levels[0] = SaveData::TWO_STAR;
    // Saved after the screen was built, so the second button still wears its chains and the first
    // has no stars: both changes are left for the reward to show.
    SaveData::Levels[1] = SaveData::UNLOCKED;
    title->levelCompleted(0, 2);
    auto& first = *title->Buttons[0];
    auto& second = *title->Buttons[1];
    // The state changes at once, while the stars follow over the next frames.
    EXPECT_EQ(first.State, SaveData::TWO_STAR);

    std::vector<int> hitsAt, chainAt;
    // One entry more than there are frames, so that frame numbers from 1 to 120 can be used as
    // indexes.
    std::vector<int> starsAt(121);
    for (int f = 1; f <= 120; ++f) {
        const auto started = frame();
        for (int i = 0; i < started[0]; ++i) hitsAt.push_back(f);
        for (int i = 0; i < started[1]; ++i) chainAt.push_back(f);
        starsAt[f] = filledStars(first);
    }
    // A star each 0.6 s from 0.6 s on, then the chains once the second has popped in (1.8 s).
    ASSERT_EQ(hitsAt.size(), 2u);
    // 0.6 s is 36 frames and 1.2 s is 72; the chains at 1.8 s fall on 108.
    EXPECT_NEAR(hitsAt[0], 36, 1);
    EXPECT_NEAR(hitsAt[1], 72, 1);
    // The star becomes visible in the very frame its sound starts, not one earlier.
    EXPECT_EQ(starsAt[hitsAt[0] - 1], 0);
    EXPECT_EQ(starsAt[hitsAt[0]], 1);
    EXPECT_EQ(starsAt[hitsAt[1]], 2);
    ASSERT_EQ(chainAt.size(), 1u);
    EXPECT_NEAR(chainAt[0], 108, 1);
    EXPECT_EQ(art->ChainBursts, 1);
    EXPECT_EQ(second.State, SaveData::UNLOCKED);
    EXPECT_FALSE(second.parts().Chains->visible);
    EXPECT_EQ(second.tint(), 0xFFFFFFu);
    EXPECT_EQ(filledStars(second), 0);

    for (int f = 0; f < 40; ++f) frame();  // the highlight moves over half a second
    EXPECT_FALSE(first.Highlighted);
    EXPECT_TRUE(second.Highlighted);
    EXPECT_DOUBLE_EQ(first.scaleX(), 1);
    EXPECT_DOUBLE_EQ(second.scaleX(), 1.1);
    EXPECT_EQ(filledStars(first), 2);
}

// levelCompleted is given one star, fewer than the button already shows, so no hit sounds and no
// star is taken away. A status of 3 still shows two stars at the end.
TEST_F(TitleScreenTest, StarsAlreadyEarnedAreNotRevealedAgain) {
    // Three stars before: the follow-up runs at once. Two stars before and one now: it runs after 0.6 s.
    for (int32_t before : {SaveData::THREE_STAR, SaveData::TWO_STAR}) {
        SaveData::Levels.fill(SaveData::LOCKED);
        SaveData::Levels[0] = before;
        auto title = openTitle();
        // Changed only after opening, so the second button starts out locked and the moment its
        // State turns to UNLOCKED marks the follow-up.
        SaveData::Levels[1] = SaveData::UNLOCKED;
        title->levelCompleted(0, 1);
        // Read before any frame has run: 0 means the follow-up happened inside levelCompleted
        // itself, and -1 that it is still to come.
        int chainFrame = title->Buttons[1]->State == SaveData::UNLOCKED ? 0 : -1;
        int hits = 0;
        for (int f = 1; f <= 60; ++f) {
            const auto started = frame();
            hits += started[0];
            if (chainFrame < 0 && title->Buttons[1]->State == SaveData::UNLOCKED) chainFrame = f;
        }
        EXPECT_EQ(hits, 0) << before;
        EXPECT_NEAR(chainFrame, before == SaveData::THREE_STAR ? 0 : 36, 1) << before;
        EXPECT_EQ(filledStars(*title->Buttons[0]), before - 1) << before;
        title->removeFromParent();
    }
}

TEST_F(TitleScreenTest, ALockedButtonIgnoresPressesAndAnUnlockedOneLeavesTheTitleScreen) {
    auto title = openTitle();
    kivo::TouchEvent press(kivo::TouchEvent::DOWN, true);
    title->Buttons[3]->ButtonAssembly->dispatchEvent(press);
    EXPECT_EQ(TitleScreen::Singleton, title.get());
    EXPECT_TRUE(title->stage());

    // Gives the screen a shade of its own, to check that leaving the title screen lets go of it
    // too.
    title->DimQuad = gulpo::Dimmer::makeShade();
    stage->addChild(title->DimQuad);
    title->Buttons[0]->ButtonAssembly->dispatchEvent(press);
    EXPECT_EQ(TitleScreen::Singleton, title.get());  // it shows the press first
    // A third of a second, long enough for the button to show the press and the level to start.
    for (int f = 0; f < 20; ++f) frame();
    EXPECT_EQ(TitleScreen::Singleton, nullptr);
    EXPECT_FALSE(title->stage());
    EXPECT_FALSE(title->DimQuad);
}

TEST_F(TitleScreenTest, ThePauseDialogAndTheDimmerOpenOnceAndCloseCleanly) {
    gulpo::Dimmer::dim(*stage);
    // This copy, like the one of the dialog below, keeps the object alive so that it can still be
    // examined once the static pointer has been cleared.
    auto quad = gulpo::Dimmer::DimQuad;
    gulpo::Dimmer::dim(*stage);
    EXPECT_EQ(gulpo::Dimmer::DimQuad, quad);
    EXPECT_TRUE(quad->stopClicks);
    // Half a second, by which time the shade has faded in to its final 0.4.
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_NEAR(quad->alpha, 0.4, 1e-9);

    gulpo::PauseDialog::show(*stage, {});
    auto dialog = gulpo::PauseDialog::Dialog;
    ASSERT_TRUE(dialog);
    gulpo::PauseDialog::show(*stage, {});
    EXPECT_EQ(gulpo::PauseDialog::Dialog, dialog);
    EXPECT_EQ(dialog->x(), 512);
    EXPECT_EQ(dialog->y(), 384);
    // In front of the dimmer.
    EXPECT_GT(stage->getChildIndex(dialog.get()), stage->getChildIndex(quad.get()));

    auto resume = std::static_pointer_cast<KivoObjectContainer>(dialog)->getChildAt(1);
    kivo::TouchEvent press(kivo::TouchEvent::DOWN, true);
    resume->dispatchEvent(press);
    // No frame runs between the press and these checks: the dialog closes at once, without a fade.
    EXPECT_FALSE(gulpo::PauseDialog::Dialog);
    EXPECT_FALSE(dialog->stage());

    gulpo::Dimmer::undim();
    // The pointer is cleared at once although the quad is still fading on the stage; it is gone
    // within the 10 frames that follow.
    EXPECT_FALSE(gulpo::Dimmer::DimQuad);
    gulpo::Dimmer::undim();  // not dimmed: nothing
    for (int f = 0; f < 10; ++f) frame();
    EXPECT_FALSE(quad->stage());  // faded out and removed
}
