#pragma once
// The play field alone on a headless stage under virtual time, for the
// tests of its rules and of the shark: no asset library (the stand-in
// shapes of StandInAssets), no title screen, no sounds, the screens' hooks recorded. It
// starts levels directly and drags munchies with pointer events at their
// window positions. Whole games are played by the play harness
// (tests/support/PlayHarness.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/assets/Sounds.h"
#include "gulpo/progress/Levels.h"
#include "gulpo/progress/SaveData.h"
#include "kivo/KivoUtils.h"
#include "kivo/display/KivoStage.h"
#include "kivo/display/KivoBaseText.h"
#include "qob/Log.h"
#include "qob/Time.h"
#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"
#include "tests/runtime/gpu/HeadlessGpu.h"
#include "tests/support/StandInAssets.h"

namespace gulpotest {

class PlayField {
public:
    static constexpr int FrameMs = 16;

    explicit PlayField(const std::filesystem::path& storeDir, int width = 1024, int height = 768) {
        gputest::startHeadlessSized(width, height);
        auto& app = runtime::NativeApp::get();
        app.setTimeSource([this] { return now; });
        qob::Time::init();
        gulpo::SaveData::StoreFolder = storeDir.string();
        gulpo::SaveData::init();
        gulpo::Levels::init();
        gulpo::GulpoGame::applyScreenMetrics(app.stageWidth(), app.stageHeight(), 72);
        stage = kivo::KivoStage::create(app, [this](const auto& c) { ready = c != nullptr; });
        app.runFrame();
        EXPECT_TRUE(ready);
        const double scale = kivo::KivoUtils::ScreenPixelDensity;
        stage->setScaleX(scale);
        stage->setScaleY(scale);
        game =
            std::make_shared<gulpo::Gameplay>(std::make_shared<StandInAssets>(), gulpo::ScreenMetrics::logicalScreen());
        stage->addChild(game);
        game->init();
        qob::Log::LogHook = [this](int, const std::string& message) { log += message + "\n"; };
        gulpo::Gameplay::Screens.showTitleScreen = [this] { ++titleScreensOpened; };
        gulpo::Gameplay::Screens.levelCompleted = [this](int level, int stars) { completed = {level, stars}; };
    }

    ~PlayField() {
        qob::Log::LogHook = nullptr;
        gulpo::Gameplay::Screens = {};
        game.reset();
        stage.reset();
        gulpo::SaveData::StoreFolder.clear();
        // The sounds a test set (muted, a phrase replaced) end with it.
        gulpo::Sounds::reset();
        runtime::NativeApp::get().setTimeSource(nullptr);
    }

    // One frame as the game runs it: input routing, the application clock,
    // the game clock (unless paused).
    void frame() {
        now += FrameMs;
        runtime::NativeApp::get().runFrame();
        qob::Time::Singleton->frameUpdate();
        game->frameUpdate();
        ++frames;
    }
    void frames_(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until `done` holds; false when it did not within `limit`.
    bool waitFor(const std::function<bool()>& done, int limit = 60 * 60) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Where an object of the play field shows in the window.
    kivo::Point windowPos(kivo::KivoObject& object) { return object.localToGlobal(); }

    void press(const kivo::Point& p) { runtime::Input::get().mouseDown(p.x, p.y), frame(); }
    void moveTo(const kivo::Point& p) { runtime::Input::get().mouseMove(p.x, p.y), frame(); }
    void release(const kivo::Point& p) { runtime::Input::get().mouseUp(p.x, p.y), frame(); }

    // Starts a level as its button on the title screen does.
    void startLevel(int level) {
        game->start(level);
        EXPECT_TRUE(waitFor([this] { return game->Running; }, 60 * 5)) << "level " << level << " did not start";
    }

    // The wish as the player learns it: the thought bubble's letter while
    // it shows, else the spoken wish once it has been said.
    std::optional<std::string> wish() {
        auto& shark = *game->TheShark;
        if (auto* text = dynamic_cast<kivo::KivoBaseText*>(shark.HungerText.get());
            text && shark.ThoughtBubble->visible && shark.HungryFor)
            return text->getText();
        if (shark.HungerRevealed && shark.HungryFor) return shark.HungryFor;
        return std::nullopt;
    }

    // The munchies on the stage, as the scene graph holds them.
    std::vector<gulpo::MunchiePtr> munchiesOnStage() {
        std::vector<gulpo::MunchiePtr> found;
        for (int i = 0; i < game->numChildren(); ++i)
            if (auto m = std::dynamic_pointer_cast<gulpo::Munchie>(game->getChildAt(i))) found.push_back(m);
        return found;
    }

    // A munchie showing `word` (or, with wanted false, any other item) well
    // inside the window and with no other munchie close enough to be
    // grabbed instead; none when there is no such munchie now.
    gulpo::MunchiePtr munchieShowing(const std::string& word, bool wanted = true) {
        const auto w = runtime::NativeApp::get().stageWidth();
        const auto h = runtime::NativeApp::get().stageHeight();
        const double reach = 2 * gulpo::Gameplay::TouchDistance * kivo::KivoUtils::ScreenPixelDensity;
        const auto all = munchiesOnStage();
        // A press there would also hit the pause button.
        auto button = game->PauseButton->getBounds(game.get());
        for (const auto& munchie : all) {
            if ((munchie->Word == word) != wanted) continue;
            const auto p = windowPos(*munchie);
            if (p.x < 20 || p.x > w - 20 || p.y < 20 || p.y > h - 20) continue;
            if (button && munchie->x() > button->x - 20 && munchie->x() < button->x + button->width + 20 &&
                munchie->y() < button->y + button->height + 20)
                continue;
            const bool crowded = std::any_of(all.begin(), all.end(), [&](const gulpo::MunchiePtr& other) {
                if (other == munchie) return false;
                const auto q = windowPos(*other);
                return std::abs(q.x - p.x) <= reach && std::abs(q.y - p.y) <= reach;
            });
            if (!crowded) return munchie;
        }
        return nullptr;
    }

    // Grabs the munchie at its window position and drags it onto the shark.
    void dragOntoShark(gulpo::Munchie& munchie) {
        press(windowPos(munchie));
        moveTo(windowPos(*game->TheShark));
        release(windowPos(*game->TheShark));
    }

    // Waits for the wish and feeds it; false when that could not be done.
    bool feedWish() {
        std::string wanted;
        gulpo::MunchiePtr target;
        if (!waitFor([&] {
                auto w = wish();
                if (!w || !game->TheShark->Moving) return false;
                wanted = *w;
                target = munchieShowing(wanted);
                return target != nullptr;
            })) {
            failure = "no wanted munchie to grab";
            return false;
        }
        const int before = game->LettersLeft;
        dragOntoShark(*target);
        if (game->LettersLeft == before - 1) return true;
        failure = "\"" + wanted + "\" dragged onto the shark was not eaten (held " +
                  std::to_string(target->BeingDragged) + ", at " + std::to_string(target->x()) + "," +
                  std::to_string(target->y()) + ", shark " + std::to_string(game->TheShark->x()) + "," +
                  std::to_string(game->TheShark->y()) + ", on stage " + std::to_string(target->parent() == game.get()) +
                  ", wish " + game->TheShark->HungryFor.value_or("none") + ", coins " +
                  std::to_string(game->CoinsRemaining) + ", moving " + std::to_string(game->TheShark->Moving) +
                  ", running " + std::to_string(game->Running) + ", paused " + std::to_string(game->Paused) +
                  ", left " + std::to_string(game->LettersLeft) + ")";
        return false;
    }

    std::string log;      // every line the game logged
    std::string failure;  // why the last feed failed
    int now = 1000;
    int frames = 0;
    bool ready = false;
    int titleScreensOpened = 0;
    std::optional<std::pair<int, int>> completed;
    std::shared_ptr<kivo::KivoStage> stage;
    gulpo::GameplayPtr game;
};

}  // namespace gulpotest
