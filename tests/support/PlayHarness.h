#pragma once
// Plays the whole game headless, in-process, under virtual time: the
// application object the game binary runs (GulpoGame), with the real asset
// library, its title screen, pause dialog and reward. It plays as a player
// does, through pointer and key events at window positions, and finds
// everything it looks at by walking the stage's display tree (by type and
// by name): it taps a level's button, waits for the wish (the thought
// bubble's letter, or the item name it hears spoken), drags the wanted
// munchie onto the shark, drops wrong ones, pauses with the pause button or
// Escape, resumes or leaves with the dialog's buttons, and waits for the
// reward to end and the title screen to stand still.
//
// One harness at a time. The first one in a process opens the headless
// window at its size; later ones resize that window.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/Matrix3D.h"

namespace kivo {
class KivoAnim;
class KivoObject;
class KivoStage;
}  // namespace kivo

namespace runtime {
class SoundChannel;
}

namespace gulpo {
class Gameplay;
class GulpoGame;
class LevelButton;
class Munchie;
class Shark;
class TitleScreen;
}  // namespace gulpo

namespace gulpotest {

struct PlayOptions {
    std::filesystem::path storeDir;  // where the saved progress lives
    int width = 1024;                // the window, in pixels
    int height = 768;
    // The folder the game reads its asset library from; empty: the folder of
    // the library built beside the game.
    std::filesystem::path installDir;
    uint64_t seed = 1;  // the runtime's unseeded random source
    // A touch device: the stage then listens to touches (and only to them),
    // and the harness presses with touches instead of the mouse.
    bool touch = false;
    // GL calls from the render thread (the desktop's default); false keeps
    // them on the main thread. Taken when the harness opens the window.
    bool renderThread = true;
};

class PlayHarness {
public:
    static constexpr int FramesPerSecond = 60;
    static constexpr int WaitLimit = 60 * FramesPerSecond;

    // The built asset library's folder (the game's install directory).
    static std::filesystem::path libraryFolder();
    // Writes saved progress as an earlier run would have left it.
    static void writeSave(const std::filesystem::path& storeDir, const std::vector<int32_t>& statuses);
    // The statuses the store in `storeDir` holds, read as the game reads them.
    static std::vector<int32_t> readSave(const std::filesystem::path& storeDir);

    // Starts the game and runs frames until its title screen stands still.
    explicit PlayHarness(PlayOptions options);
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // ---- frames ------------------------------------------------------------
    void frame();
    void frames(int n);
    // Runs frames until `done` holds; false when it did not within `limit`.
    bool waitFor(const std::function<bool()>& done, int limit = WaitLimit);
    // Runs frames until the view `look` gives has not changed for `quiet` frames.
    bool waitForStill(const std::function<std::vector<double>()>& look, int quiet, int limit = WaitLimit);

    // ---- the stage, as its display tree shows it -----------------------------
    kivo::KivoStage* stage() const;
    gulpo::Gameplay* playField() const;
    gulpo::Shark* shark() const;
    std::vector<std::shared_ptr<gulpo::Munchie>> munchies() const;
    gulpo::TitleScreen* titleScreen() const;
    gulpo::LevelButton* levelButton(int level) const;
    kivo::KivoObject* pauseButton() const;  // none unless it shows
    kivo::KivoAnim* pauseDialog() const;
    // Coins still in the containers of the level's scenery: in all, and
    // in each of their coin slots in the order of the display tree.
    int coinsInPlace() const;
    std::vector<int> coinSlots() const;
    // What a level's button shows.
    int starsShown(int level) const;
    bool lockedShown(int level) const;
    bool highlighted(int level) const;
    // The text a munchie shows.
    static std::string shownText(kivo::KivoObject& munchie);

    // The object named `name` at or below `root`: an instance of an
    // animation by its name there, any other object by its ID.
    static kivo::KivoObject* named(kivo::KivoObject& root, const std::string& name);
    // Whether the object and all its ancestors are visible.
    static bool showing(const kivo::KivoObject& object);

    // Where a point of the object's own space, or of the stage's, shows in the window.
    kivo::Point windowPos(kivo::KivoObject& object, kivo::Point local = {}) const;
    kivo::Point windowPosOfStagePoint(kivo::Point stagePoint) const;
    // The centre of the object's bounds, in window pixels.
    std::optional<kivo::Point> windowCentre(kivo::KivoObject& object) const;

    // ---- input: one frame each ------------------------------------------------
    // With touches, `finger` is the touch point (any number); the mouse has one.
    void press(kivo::Point window, int finger = 1);
    void moveTo(kivo::Point window, int finger = 1);
    void release(kivo::Point window, int finger = 1);
    void tap(kivo::Point window);
    // A press and its release within one frame (a synthetic click, a quick tap).
    void tapInOneFrame(kivo::Point window);
    // The mouse leaves the window (nothing for touches).
    void leaveWindow();
    void key(uint32_t keyCode, bool alt = false);
    // Asks the window system for a new window size and runs a frame.
    void resizeWindow(int width, int height);

    // ---- playing ----------------------------------------------------------------
    // Taps the level's button on the title screen.
    bool tapLevel(int level);
    // Taps it and waits until the level is in play (its pause button shows).
    bool startLevel(int level);
    // The wish as the player learns it: the thought bubble's letter while it
    // shows, else the item name last heard since the shark last ate.
    std::optional<std::string> wish() const;
    // Waits for a munchie clear of the others (the wanted one when `wanted`)
    // and presses it; none when there was none. `at` is the window point pressed.
    std::shared_ptr<gulpo::Munchie> grab(kivo::Point& at, bool wanted = false, int finger = 1);
    // Waits for the wish and drags the wanted munchie onto the shark.
    bool feedWish();
    // Drags a munchie the shark does not want onto it and waits until the
    // shark is back on its patrol line.
    bool feedWrong();
    bool pauseWithButton();
    bool pauseWithEscape();
    bool resume();
    bool backToMenu();
    // Feeds every wish until the title screen is back.
    bool playToTheEnd();
    // Waits until the title screen has arrived and the reward on it has ended.
    bool waitForReward();
    // A whole level from the title screen back to the still title screen,
    // with `wrong` wrong items first.
    bool finishLevel(int level, int wrong = 0);

    std::string log;      // every line the game logged
    std::string failure;  // why the last step failed
    std::function<void()> beforeFrame;
    std::function<void()> afterFrame;
    int inputEvents = 0;  // pointer and key events sent so far
    int frameCount = 0;
    std::unique_ptr<gulpo::GulpoGame> game;

private:
    void listen();
    bool fail(const std::string& why);
    // A point to press the munchie at (inside the window, clear of other
    // munchies and of the pause button), in stage space; none when there is none.
    std::optional<kivo::Point> grabPoint(const gulpo::Munchie& munchie,
                                         const std::vector<std::shared_ptr<gulpo::Munchie>>& all) const;
    std::shared_ptr<gulpo::Munchie> reachable(const std::string& word, bool wanted, kivo::Point& at) const;
    bool dragOntoShark(const std::shared_ptr<gulpo::Munchie>& munchie, kivo::Point at);
    bool waitForDialog();
    bool waitForTitle();
    std::vector<double> titleLook() const;

    PlayOptions options_;
    std::optional<std::string> heard_;
    std::vector<std::weak_ptr<runtime::SoundChannel>> lastChannels_;
};

}  // namespace gulpotest
