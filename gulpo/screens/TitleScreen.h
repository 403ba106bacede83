#pragma once
// The level selector, opened at start-up and after every level: the game's
// title over three rows of six level buttons. After a finished level it plays
// the reward: the level's new stars pop in one by one while the coins kept
// fly to its button, then the next level's chains burst and the highlight
// moves to the suggested level. Its tweens run on the application clock.

#include <cstdint>
#include <memory>
#include <vector>

#include "gulpo/screens/LevelButton.h"
#include "kivo/display/KivoObjectContainer.h"

namespace kivo {
class KivoQuad;
}

namespace gulpo {

class Gameplay;

class TitleScreen : public kivo::KivoObjectContainer {
public:
    static constexpr int32_t ButtonSpacing = 150;
    static constexpr double TitleY = 80;
    static constexpr double FirstRowY = 250;

    // The title screen currently open, or none.
    static TitleScreen* Singleton;

    // Builds the title and the 18 buttons from the saved statuses, for a
    // screen `width` logical pixels wide, over the play field `field`
    // (which starts the chosen level and sends the coins of the reward).
    explicit TitleScreen(int32_t width, std::weak_ptr<Gameplay> field = {});
    ~TitleScreen() override;

    std::vector<LevelButtonPtr> Buttons;
    // The black quad behind the title screen, given by the code that opens it.
    std::shared_ptr<kivo::KivoQuad> DimQuad;
    // A level's button was pressed and shows it; the level starts right after.
    bool LevelChosen = false;
    kivo::KivoObjectPtr Title;

    // Builds the level buttons again from the saved statuses, after the
    // console's commands changed them.
    void rebuildButtons();
    // Leaves the title screen and starts the level.
    void startGame(int32_t level);
    // The reward for a finished level: stars, coins, unlocking, highlight.
    void levelCompleted(int32_t level, int32_t stars);

    // The suggested next level from the saved statuses: the first unlocked
    // one, else the first without three stars, else none (-1).
    static int32_t findHighlightedLevel();
    // Where button i sits on a screen `width` wide.
    static kivo::Point buttonPosition(int32_t index, int32_t width);

private:
    void addButtons();
    int32_t Width = 0;
    std::weak_ptr<Gameplay> Field;
};

}  // namespace gulpo
