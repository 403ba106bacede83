// SoakPlayer: what it watches, how it decides, and the input it sends.
#include "tests/gulpo/soak/SoakPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gulpo/play/Gameplay.h"
#include "gulpo/GulpoGame.h"
#include "gulpo/screens/LevelButton.h"
#include "gulpo/play/Munchie.h"
#include "gulpo/screens/PauseDialog.h"
#include "gulpo/play/Shark.h"
#include "gulpo/screens/TitleScreen.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoStage.h"
#include "runtime/NativeApp.h"
#include "runtime/input/Input.h"

namespace gulposoak {

using gulpo::GulpoGame;

namespace {

// Per-frame chances in play (60 frames a second).
constexpr double PAUSE_CHANCE = 0.0008;   // about every 20 seconds
constexpr double KEY_CHANCE = 0.002;      // a random key
constexpr double DRAG_CHANCE = 0.0015;    // a drag across the screen
constexpr double TAP_CHANCE = 0.003;      // a press anywhere
constexpr double TOUCH_CHANCE = 0.0008;   // a touch stroke
constexpr double WRONG_CHANCE = 0.0006;   // a wrong item on purpose
constexpr double RESIZE_CHANCE = 0.0003;  // about every minute
constexpr double FEED_CHANCE = 0.25;      // a found wanted munchie is dragged at once, or a bit later

// Frames the reward is given to play before the next level is pressed.
constexpr int REWARD_FRAMES = 330;
constexpr int SETTLE_FRAMES = 20;

struct Size {
    int w, h;
};
constexpr Size WINDOW_SIZES[] = {{800, 600}, {1280, 720}, {640, 480}, {1024, 600}, {1920, 1080}, {1200, 900}};

}  // namespace

SoakPlayer::SoakPlayer(uint64_t seed, bool calm) : rng_(seed), calm_(calm) {}

int SoakPlayer::levelsEverCompleted() const {
    return static_cast<int>(std::count_if(completed_.begin(), completed_.end(), [](int n) { return n > 0; }));
}

bool SoakPlayer::chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

int SoakPlayer::between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

kivo::Point SoakPlayer::randomPoint() {
    auto& app = runtime::NativeApp::get();
    return {std::uniform_real_distribution<double>(0, app.stageWidth())(rng_),
            std::uniform_real_distribution<double>(0, app.stageHeight())(rng_)};
}

// The stage's own transform (its fit to the window) is not part of
// localToGlobal, which stops below the topmost ancestor.
kivo::Point SoakPlayer::windowOrigin(kivo::KivoObject& object) {
    const kivo::Point p = object.localToGlobal();
    auto& stage = *GulpoGame::GameStage;
    const kivo::Point w = stage.getLocalTransform().transformPoint(p.x, p.y);
    return {w.x + stage.ViewPort.x, w.y + stage.ViewPort.y};
}

kivo::Point SoakPlayer::windowCentre(kivo::KivoObject& object) {
    auto bounds = object.getBounds(&object);
    kivo::Point local{0, 0};
    if (bounds) local = {bounds->x + bounds->width / 2, bounds->y + bounds->height / 2};
    const kivo::Point p = object.localToGlobal(local);
    auto& stage = *GulpoGame::GameStage;
    const kivo::Point w = stage.getLocalTransform().transformPoint(p.x, p.y);
    return {w.x + stage.ViewPort.x, w.y + stage.ViewPort.y};
}

// ---- watching -----------------------------------------------------------------------

// The play field reports a finished level to the title screen through its
// hooks; the player listens in once the game has connected them.
void SoakPlayer::hookScreens() {
    if (hooked_ || !gulpo::Gameplay::Screens.levelCompleted) return;
    hooked_ = true;
    auto original = gulpo::Gameplay::Screens.levelCompleted;
    gulpo::Gameplay::Screens.levelCompleted = [this, original](int level, int stars) {
        if (level >= 0 && level < gulpo::SaveData::NumLevels) ++completed_[static_cast<size_t>(level)];
        rewardPending_ = true;
        lastProgress_ = frame_;
        moment("reward " + std::to_string(level));
        if (onLevelCompleted) onLevelCompleted(level);
        original(level, stars);
    };
}

void SoakPlayer::observe() {
    auto game = GulpoGame::CurrGame;
    if (!game) return;
    const bool running = game->Running;
    if (running && !wasRunning_) {
        ++started_[static_cast<size_t>(std::clamp(game->CurrLevel, 0, gulpo::SaveData::NumLevels - 1))];
        lettersLeft_ = game->LettersLeft;
        lastProgress_ = frame_;
        pausedThisLevel_ = false;
        moment("play " + std::to_string(game->CurrLevel));
    }
    wasRunning_ = running;
    if (running && game->LettersLeft < lettersLeft_) {
        counts_.eaten += lettersLeft_ - game->LettersLeft;
        lastProgress_ = frame_;
        moment("eaten");
    }
    lettersLeft_ = game->LettersLeft;
    if (running && !game->Paused) longestStall_ = std::max(longestStall_, frame_ - lastProgress_);
    if (!running) lastProgress_ = frame_;
}

// ---- deciding -----------------------------------------------------------------------

void SoakPlayer::frame() {
    ++frame_;
    hookScreens();
    observe();
    if (!steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step();
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    decide();
}

void SoakPlayer::decide() {
    auto game = GulpoGame::CurrGame;
    if (!game || !GulpoGame::GameStage) return;
    if (resized_ && frame_ >= resizedUntil_) {
        restoreSize();
        return;
    }
    if (gulpo::PauseDialog::Dialog) {
        onPauseDialog();
        return;
    }
    dialog_ = nullptr;
    if (gulpo::TitleScreen::Singleton) {
        onTitle();
        return;
    }
    title_ = nullptr;
    if (game->Running && !game->Paused) {
        onPlay();
        return;
    }
    // Transitions, the final frenzy: now and then a stray press or key.
    if (calm_) return;
    if (chance(0.004)) tap(randomPoint());
    else if (chance(0.001)) randomKey();
}

void SoakPlayer::onTitle() {
    auto* title = gulpo::TitleScreen::Singleton;
    if (title != title_) {
        title_ = title;
        titleSince_ = frame_;
        moment("title");
        // After a level the reward comes a second after the screen opens: wait for it.
        if (std::any_of(started_.begin(), started_.end(), [](int n) { return n > 0; })) rewardPending_ = true;
    }
    // Impatient presses now and then, also while the screen slides in or the reward plays.
    if (!calm_ && chance(0.002)) {
        tap(randomPoint());
        return;
    }
    const int settle = rewardPending_ ? REWARD_FRAMES : SETTLE_FRAMES;
    if (title->y() != 0 || frame_ - titleSince_ < settle) return;
    rewardPending_ = false;

    // The lowest level not finished yet in this run, else any unlocked one.
    std::vector<int> open;
    int target = -1;
    for (const auto& button : title->Buttons) {
        if (button->State == gulpo::SaveData::LOCKED) continue;
        open.push_back(button->Level);
        if (target < 0 && completed_[static_cast<size_t>(button->Level)] == 0) target = button->Level;
    }
    if (open.empty()) return;
    if (target < 0 && calm_) return;
    if (target < 0 || (!calm_ && chance(0.1)))
        target = open[static_cast<size_t>(between(0, static_cast<int>(open.size()) - 1))];
    auto button = title->Buttons[static_cast<size_t>(target)];
    ++counts_.levelPresses;
    tap(windowCentre(*button->ButtonAssembly));
    wait_ = 10;
}

void SoakPlayer::onPauseDialog() {
    const void* dialog = gulpo::PauseDialog::Dialog.get();
    if (dialog != dialog_) {
        dialog_ = dialog;
        dialogSince_ = frame_ + (calm_ ? 90 : between(20, 120));  // it pops in, the player looks at it
        moment("pause");
    }
    if (frame_ < dialogSince_) {
        if (!calm_ && chance(0.01)) randomKey();
        return;
    }
    auto* anim = dynamic_cast<kivo::KivoAnim*>(gulpo::PauseDialog::Dialog.get());
    if (!anim) return;
    auto find = [anim](const char* name) -> kivo::KivoObjectPtr {
        auto at = anim->Insts.find(name);
        return at == anim->Insts.end() ? nullptr : at->second;
    };
    auto game = GulpoGame::CurrGame;
    const bool finishedBefore = game && completed_[static_cast<size_t>(game->CurrLevel)] > 0;
    // Back to the menu rarely while the level still has to be finished once.
    const bool menu = !calm_ && chance(finishedBefore ? 0.15 : 0.03);
    if (!calm_ && chance(0.05)) {
        tap(randomPoint());
        return;
    }
    auto button = find(menu ? "MenuButton" : "ResumeButton");
    if (!button) return;
    ++(menu ? counts_.menus : counts_.resumes);
    moment(menu ? "menu" : "resume");
    tap(windowCentre(*button));
    wait_ = 5;
}

void SoakPlayer::onPlay() {
    auto game = GulpoGame::CurrGame;
    if (calm_) {
        if (!pausedThisLevel_ && game->LettersLeft <= lettersHalf(*game)) {
            pausedThisLevel_ = true;
            ++counts_.pauses;
            pressKey(GulpoGame::KeyEscape);
            return;
        }
        feed(true);
        return;
    }
    if (chance(PAUSE_CHANCE)) {
        ++counts_.pauses;
        if (chance(0.5) && game->PauseButton->visible) tap(windowCentre(*game->PauseButton));
        else pressKey(GulpoGame::KeyEscape);
        return;
    }
    if (chance(KEY_CHANCE)) return randomKey();
    if (chance(DRAG_CHANCE)) return randomDrag();
    if (chance(TAP_CHANCE)) {
        ++counts_.taps;
        return tap(randomPoint());
    }
    if (chance(TOUCH_CHANCE)) return randomTouch();
    if (chance(WRONG_CHANCE) && feed(false)) return;
    if (chance(RESIZE_CHANCE)) return randomResize();
    if (chance(FEED_CHANCE)) feed(true);
}

int SoakPlayer::lettersHalf(gulpo::Gameplay& game) {
    const int setSize = static_cast<int>(game.LevelInfo->LetterSet->size());
    const int level = game.CurrLevel;
    const int total = std::min(setSize, level <= 2 ? 10 : level <= 5 ? 15 : level <= 8 ? 20 : setSize);
    return total / 2;
}

// ---- feeding ------------------------------------------------------------------------

namespace {

// The wish as the player learns it: the thought bubble's letter while it
// shows, else the spoken wish once it has been said.
std::optional<std::string> wish(gulpo::Gameplay& game) {
    auto& shark = *game.TheShark;
    if (!shark.HungryFor) return std::nullopt;
    if (auto* text = dynamic_cast<kivo::KivoBaseText*>(shark.HungerText.get()); text && shark.ThoughtBubble->visible)
        return text->getText();
    if (shark.HungerRevealed) return shark.HungryFor;
    return std::nullopt;
}

}  // namespace

// A munchie showing `word` (or, with wanted false, any other item) inside
// the play area and the window, away from the pause button, with no other
// munchie close enough to be grabbed instead.
static gulpo::MunchiePtr findMunchie(gulpo::Gameplay& game, const std::string& word, bool wanted,
                                     const std::function<kivo::Point(kivo::KivoObject&)>& at) {
    const auto& stage = *GulpoGame::GameStage;
    const double reach = 2 * gulpo::Gameplay::TouchDistance * stage.scaleX();
    const double w = std::min<double>(runtime::NativeApp::get().stageWidth(), stage.ViewPort.width);
    const double h = std::min<double>(runtime::NativeApp::get().stageHeight(), stage.ViewPort.height);
    std::vector<std::pair<gulpo::MunchiePtr, kivo::Point>> all;
    for (const auto& m : game.ActiveMunchies) all.emplace_back(m, at(*m));
    for (const auto& [munchie, p] : all) {
        if ((munchie->Word == word) != wanted) continue;
        if (p.x < 20 || p.x > w - 20 || p.y < 20 || p.y > h - 20) continue;
        if (munchie->x() > game.PauseButton->x() - 40 && munchie->y() < game.PauseButton->y() + 90) continue;
        const bool crowded = std::any_of(all.begin(), all.end(), [&](const auto& other) {
            return other.first != munchie && std::abs(other.second.x - p.x) <= reach &&
                   std::abs(other.second.y - p.y) <= reach;
        });
        if (!crowded) return munchie;
    }
    return nullptr;
}

// Where a munchie shows when the press is sent (it drifts meanwhile).
static std::function<kivo::Point()> where(const gulpo::MunchiePtr& munchie) {
    std::weak_ptr<gulpo::Munchie> weak = munchie;
    const kivo::Point seen = SoakPlayer::windowOrigin(*munchie);
    return [weak, seen] {
        auto m = weak.lock();
        return m && m->parent() && GulpoGame::GameStage ? SoakPlayer::windowOrigin(*m) : seen;
    };
}

// Drags the wanted munchie (or, with `right` false, another one) onto the shark.
bool SoakPlayer::feed(bool right) {
    auto game = GulpoGame::CurrGame;
    if (!game->TheShark->Moving) return false;
    const auto wanted = wish(*game);
    if (!wanted) return false;
    auto target = findMunchie(*game, *wanted, right, windowOrigin);
    if (!target) return false;
    ++(right ? counts_.feeds : counts_.wrong);
    dragTo(
        where(target), [] { return windowOrigin(*GulpoGame::CurrGame->TheShark); }, between(1, right ? 6 : 4));
    return true;
}

// ---- input --------------------------------------------------------------------------

void SoakPlayer::tap(const kivo::Point& p) {
    steps_.push_back([p] { runtime::Input::get().mouseDown(p.x, p.y); });
    const int hold = between(0, 3);
    for (int i = 0; i < hold; ++i) steps_.push_back([] {});
    steps_.push_back([p] { runtime::Input::get().mouseUp(p.x, p.y); });
}

// Press where `from` says, `moves` moves on the straight line towards where
// `to` says at each move (the target may move meanwhile), release there.
void SoakPlayer::dragTo(std::function<kivo::Point()> from, std::function<kivo::Point()> to, int moves) {
    auto start = std::make_shared<kivo::Point>();
    steps_.push_back([start, from] {
        *start = from();
        runtime::Input::get().mouseDown(start->x, start->y);
    });
    for (int i = 1; i <= moves; ++i) {
        const double f = static_cast<double>(i) / moves;
        steps_.push_back([start, to, f] {
            if (!GulpoGame::CurrGame || !GulpoGame::GameStage) return;
            const kivo::Point end = to();
            runtime::Input::get().mouseMove(start->x + (end.x - start->x) * f, start->y + (end.y - start->y) * f);
        });
    }
    steps_.push_back([to] {
        if (!GulpoGame::CurrGame || !GulpoGame::GameStage) return;
        const kivo::Point end = to();
        runtime::Input::get().mouseUp(end.x, end.y);
    });
}

void SoakPlayer::randomDrag() {
    ++counts_.drags;
    const kivo::Point a = randomPoint(), b = randomPoint();
    dragTo([a] { return a; }, [b] { return b; }, between(3, 40));
}

void SoakPlayer::randomTouch() {
    ++counts_.touches;
    const kivo::Point a = randomPoint(), b = randomPoint();
    const int id = between(0, 3);
    const int moves = between(1, 20);
    steps_.push_back([a, id] { runtime::Input::get().touchBegin(id, a.x, a.y); });
    for (int i = 1; i <= moves; ++i) {
        const double f = static_cast<double>(i) / moves;
        steps_.push_back(
            [a, b, f, id] { runtime::Input::get().touchMove(id, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f); });
    }
    steps_.push_back([b, id] { runtime::Input::get().touchEnd(id, b.x, b.y); });
}

void SoakPlayer::pressKey(uint32_t keyCode) {
    const uint32_t ch = runtime::Input::charCodeOfKey(keyCode, false);
    steps_.push_back([keyCode, ch] { runtime::Input::get().keyDown(keyCode, ch); });
    steps_.push_back([keyCode, ch] { runtime::Input::get().keyUp(keyCode, ch); });
}

void SoakPlayer::randomKey() {
    ++counts_.keys;
    // Letters, digits, Escape, Enter, Tab, space, arrows, backtick (the console's key), Backspace.
    static const uint32_t keys[] = {65, 66, 73, 79, 90, 48, 49, 57, 27, 13, 9, 32, 37, 38, 39, 40, 192, 8};
    pressKey(keys[between(0, static_cast<int>(std::size(keys)) - 1)]);
}

void SoakPlayer::randomResize() {
    ++counts_.resizes;
    const Size s = WINDOW_SIZES[between(0, static_cast<int>(std::size(WINDOW_SIZES)) - 1)];
    runtime::NativeApp::get().setWindowSize(s.w, s.h);
    moment("resize " + std::to_string(s.w) + "x" + std::to_string(s.h));
    resized_ = true;
    resizedUntil_ = frame_ + between(60, 900);
}

void SoakPlayer::restoreSize() {
    // Back to the size the window started with.
    const auto& options = runtime::NativeApp::get().options();
    runtime::NativeApp::get().setWindowSize(options.windowWidth, options.windowHeight);
    moment("resize back");
    resized_ = false;
}

}  // namespace gulposoak
