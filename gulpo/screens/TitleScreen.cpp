/*
 * Lays out one button per saved level, hands the chosen level to the play field and plays the
 * reward for a finished one. LevelButton reaches startGame through Singleton, which startGame then
 * clears. Buttons read their status when built, so a change made elsewhere shows only after
 * rebuildButtons.
 */
#include "gulpo/screens/TitleScreen.h"

#include "gulpo/assets/GameAssets.h"
#include "gulpo/play/Gameplay.h"
#include "gulpo/progress/SaveData.h"
#include "gulpo/screens/Retired.h"
#include "kivo/display/KivoQuad.h"
#include "qob/L.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace gulpo {

TitleScreen* TitleScreen::Singleton = nullptr;

namespace {

constexpr double DIM_FADE_OUT = 0.1;
constexpr double COIN_TIME_PER_STAR = 0.6;

}  // namespace

TitleScreen::TitleScreen(int32_t width, std::weak_ptr<Gameplay> field) : Width(width), Field(std::move(field)) {
    Singleton = this;
    // The assets must be loaded before a title screen is built.
    auto& art = *GameAssets::Current;

    auto title = art.title(qob::L::get("Title"));
    Title = title.Text;
    Title->setX((width - title.Width) * 0.5);
    Title->setY(TitleY);
    addChild(Title);
    addButtons();
}

void TitleScreen::addButtons() {
    const int32_t highlighted = findHighlightedLevel();
    for (int32_t i = 0; i < SaveData::NumLevels; ++i) {
        auto button = std::make_shared<LevelButton>(i, i == highlighted, GameAssets::Current->levelButton());
        const auto at = buttonPosition(i, Width);
        button->setX(at.x);
        button->setY(at.y);
        addChild(button);
        Buttons.push_back(button);
    }
}

void TitleScreen::rebuildButtons() {
    for (const LevelButtonPtr& button : Buttons) removeChild(button.get());
    Buttons.clear();
    addButtons();
}

TitleScreen::~TitleScreen() {
    // A retired screen can be destroyed after a newer one has opened, and must not clear the newer
    // one's pointer.
    if (Singleton == this) Singleton = nullptr;
}

kivo::Point TitleScreen::buttonPosition(int32_t index, int32_t width) {
    // Rows fill from x0 in steps of 150 and wrap once x reaches x0 + 800: six to a row.
    const double x0 = width * 0.5 - 382;
    // For width 1000, x0 is 118; button 7 wraps once and lands at (268, 400).
    double x = x0, y = FirstRowY;
    for (int32_t i = 0; i < index; ++i) {
        x += ButtonSpacing;
        if (x >= x0 + 800) {
            x = x0;
            y += ButtonSpacing;
        }
    }
    return {x, y};
}

int32_t TitleScreen::findHighlightedLevel() {
    const auto& levels = SaveData::Levels;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] == SaveData::UNLOCKED) return static_cast<int32_t>(i);
    // Reached when no level is UNLOCKED: statuses 4, 3, 2 give index 1, the first short of three
    // stars.
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] != SaveData::THREE_STAR) return static_cast<int32_t>(i);
    return -1;
}

void TitleScreen::startGame(int32_t level) {
    if (DimQuad) {
        qob::EaseAny::start(DimQuad, qob::Easers::linear, DIM_FADE_OUT, qob::EaseAny::REMOVE)
            ->add("alpha", DimQuad->alpha, 0);
        DimQuad.reset();
    }
    // Cleared here rather than in the destructor, because the retired screen lives on for a while.
    Singleton = nullptr;
    // The press that got here is still being delivered: the screen and its
    // buttons stay alive until the next frame.
    if (auto* holder = parent()) Retired::keepUntilNextFrame(holder->getChildAt(holder->getChildIndex(this)));
    // Must come after the screen is retired: the parent may hold the last reference, and Field is
    // still read below.
    removeFromParent();
    if (auto game = Field.lock()) game->start(level);
}

void TitleScreen::levelCompleted(int32_t level, int32_t stars) {
    if (level < 0 || static_cast<size_t>(level) >= Buttons.size()) return;
    auto button = Buttons[level];
    // The follow-up runs only while the buttons exist (the title screen may have closed).
    std::vector<std::weak_ptr<LevelButton>> buttons(Buttons.begin(), Buttons.end());
    button->setStars(stars, [buttons, level] {
        auto at = [&buttons](size_t i) { return i < buttons.size() ? buttons[i].lock() : nullptr; };
        const auto next = at(static_cast<size_t>(level) + 1);
        if (next && next->State == SaveData::LOCKED) next->unlock();
        if (auto completed = at(static_cast<size_t>(level))) completed->setHighlight(false);
        // This reads SaveData, not the buttons, so the result must be saved before the stars
        // finish.
        const int32_t highlighted = findHighlightedLevel();
        if (auto suggested = highlighted >= 0 ? at(static_cast<size_t>(highlighted)) : nullptr)
            suggested->setHighlight(true);
    });
    // Three stars give 1.5 here, one star 0.3.
    if (auto game = Field.lock()) game->collectCoins(button->x(), button->y(), stars * COIN_TIME_PER_STAR - 0.3);
}

}  // namespace gulpo
