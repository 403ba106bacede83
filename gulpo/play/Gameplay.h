#pragma once
// The play field: one container kept on the stage for the whole run. It owns
// the shark, the floating munchies, the sea decorations and each level's
// scenery with its coins, its own game clock, and the rules of a level:
// what the shark wants next, when and where munchies appear, dragging them,
// eating right and wrong items, the level's end, its stars and its result.
//
// Coordinates are the play field's logical pixels (768 high, the logical
// screen width wide); they are also the stage's once the field has dropped in.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gulpo/ScreenMetrics.h"
#include "gulpo/assets/GameAssets.h"
#include "gulpo/play/Munchie.h"
#include "gulpo/play/Shark.h"
#include "gulpo/progress/LevelSettings.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/text/KivoFont.h"
#include "qob/SeededRand.h"
#include "qob/Time.h"
#include "runtime/Event.h"

namespace gulpo {

// A sunbeam hanging from the surface, and a wave on the surface line: each
// rises and fades with its phase, then reappears somewhere else.
struct Sunbeam {
    kivo::KivoObjectPtr Image;
    double Phase = 0;
};
struct Wave {
    kivo::KivoObjectContainerPtr Anim;
    double Phase = 0;
};

// Holds a play field's own clock. A base listed before the container, so the
// clock is made first and goes last: the shark, munchies and emitters among
// the children still reach it while the container lets them go.
struct GameClockHolder {
    std::unique_ptr<qob::Time> OwnClock = std::make_unique<qob::Time>();
};

class Gameplay : private GameClockHolder,
                 public kivo::KivoObjectContainer,
                 public std::enable_shared_from_this<Gameplay> {
public:
    // The newest play field's clock, for code outside the play field (tests,
    // the pause dialog); null when there is none. Each play field owns its
    // own clock, so a second one leaves the first one's players theirs.
    static qob::Time* GameTime;

    static constexpr double MunchieFirstLine = 100;
    static constexpr double MunchieMaxLine = 580;
    static constexpr double MunchieLineSep = 100;
    static constexpr double TouchDistance = 60;
    static constexpr double EatDistance = 60;
    static constexpr int ThreeStarCoins = 30;
    static constexpr int TwoStarCoins = 20;

    static constexpr double SurfaceHeight = 60;
    static constexpr double WaveDensity = 0.02;
    static constexpr double WaveSpeed = 1;
    static constexpr double SunbeamDensity = 0.02;
    static constexpr double SunbeamSpeed = 0.5;
    static constexpr double SunbeamAngle = 10;
    static constexpr int StartingCoins = 30;

    // A held munchie grows a little and comes in front, so the player sees
    // they have it; let go, it shrinks back.
    static constexpr double HeldScale = 1.2;
    static constexpr double HoldTime = 0.1;
    static constexpr double LetGoTime = 0.15;

    // What the play field opens on the screens around it. The game's
    // start-up connects them; unset ones do nothing.
    struct ScreenHooks {
        std::function<void()> showTitleScreen;
        std::function<void(int level, int stars)> levelCompleted;  // on the open title screen
        std::function<void()> dim;
        std::function<void()> undim;
        std::function<void()> showPauseDialog;
    };
    static ScreenHooks Screens;

    // A play field drawn with `assets`, laid out in `screen`.
    Gameplay(std::shared_ptr<GameAssets> assets, LogicalScreen screen);
    ~Gameplay() override;

    // The game clock: the shark, munchies, scenery, emitters and tweens of
    // play run on it, and it stands still while the game is paused.
    qob::Time& clock() const { return *OwnClock; }
    GameAssets& assets() const { return *Assets; }
    const LogicalScreen& screen() const { return Screen; }

    SharkPtr TheShark;
    kivo::KivoFontPtr MunchieFont;
    int CurrLevel = 0;
    std::shared_ptr<const LevelSettings> LevelInfo;
    int Difficulty = 0;
    std::unique_ptr<qob::SeededRand> Rand;
    bool Running = false;
    bool Paused = false;
    int LettersLeft = 0;
    int StarsEarned = 0;
    std::vector<MunchiePtr> ActiveMunchies;
    MunchiePtr DragMunchie;
    kivo::Point DragMunchieOffset{0, 0};
    std::vector<std::string> HungerQueue;
    double MunchieTimer = 1;
    double LastMunchiePos = -100;
    kivo::KivoObjectPtr PauseButton;

    std::vector<Sunbeam> Sunbeams;
    std::vector<Wave> Waves;
    kivo::KivoObjectContainerPtr Scenery;                      // the level's scenery, the play field's first child
    std::vector<kivo::KivoObjectContainerPtr> CoinContainers;  // those that may still hold coins
    int CoinsRemaining = StartingCoins;

    // Once, right after the play field has joined the stage.
    void init();
    // Every frame: one game-clock update unless paused.
    void frameUpdate();
    void start(int level);
    void stop();
    void pause();
    void resume();
    void backToMenu();
    void cleanup();
    void gameOver();
    void setDifficulty(int difficulty);

    std::string getNextHunger();
    void hungerChanged();
    MunchiePtr spawnMunchie();
    static std::string replaceMistakable(const std::string& munchie, const std::optional<std::string>& hungryFor);
    MunchiePtr getRandomMunchie();
    void deactivateMunchie(const MunchiePtr& munchie);

    // The sea and the coins (GameplaySea.cpp).
    void populateScenery();
    kivo::KivoObjectContainerPtr findNearestCoinContainer(double xpos, double ypos);
    void knockContainer(const kivo::KivoObjectContainerPtr& container);
    void collectCoins(double destX, double destY, double collectTime);

    // The level really starts (after the scenery has slid in).
    void realStart();

private:
    void update(qob::TimeEvent& event);
    void updateMunchies(double d);
    void eatTest();
    void spawnOnTimer(double d);
    double drawSpawnLine();
    void switchBubbles(Munchie& munchie) const;
    void onGrab(runtime::Event& event);
    void onDrag(runtime::Event& event);
    void onRelease(runtime::Event& event);
    // The held munchie, if any, is let go where it is and drifts on.
    void letGo();
    void growHeld(const MunchiePtr& munchie, double to, double time);
    // The level's result: stars, the title screen, the reward, the save.
    void finishLevel();
    kivo::Point touchPoint(runtime::Event& event);
    void removeMunchie(const MunchiePtr& munchie);

    void createDecorations();
    void updateDecorations(double d);
    kivo::KivoObjectPtr chooseSceneryThing();
    std::vector<kivo::KivoObjectPtr> coinsOf(kivo::KivoObjectContainer& container);
    void collectOneCoin(std::shared_ptr<std::vector<kivo::KivoObjectPtr>> coins, double destX, double destY,
                        double interval);
    void transitionDone();

    std::shared_ptr<GameAssets> Assets;
    LogicalScreen Screen;
    qob::FrameListener UpdateListener;
    runtime::EventListenerPtr GrabListener, DragListener, ReleaseListener, LeaveListener;
    bool LevelEaten = false;  // every item of the level eaten: the level is won, frenzy or not
    kivo::KivoStage* TouchStage = nullptr;
    int Generation = 0;  // counts level starts, so a late callback of an old level does nothing
};

using GameplayPtr = std::shared_ptr<Gameplay>;

}  // namespace gulpo
