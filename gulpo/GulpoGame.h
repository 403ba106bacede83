#pragma once
// The game's application object. It creates the engine stage, waits for its
// GPU context, derives the screen metrics from the stage size (the game is
// laid out for a logical height of 768), initialises localisation, the saved
// progress and the level table, reads and binds the asset library
// (Resources), builds the play field and opens the title screen. From then
// on its per-frame hook advances the play field and draws the stage. Without
// its library the game shows why on screen and ends with a failure code.
//
// The window: the logical screen is fixed when the stage first reports its
// size; after a resize or a fullscreen toggle (F11, Alt+Enter) the whole
// play area is scaled to fit the window with its aspect ratio kept and
// centred, the bands beside it in the sea colour. Escape pauses a level.

#include <memory>
#include <string>
#include <vector>

#include "gulpo/ScreenMetrics.h"
#include "qob/AppBase.h"
#include "runtime/Event.h"

namespace runtime {
class DisplayObject;
class Sprite;
}  // namespace runtime

namespace kivo {
class KivoStage;
class KivoObjectContainer;
}  // namespace kivo

namespace gulpo {

class Gameplay;

class GulpoGame : public qob::AppBase, public ScreenMetrics {
public:
    GulpoGame();
    ~GulpoGame() override;

    static constexpr uint32_t SeaColor = 0x3752FE;
    static constexpr uint32_t KeyEscape = 27;
    static constexpr uint32_t KeyEnter = 13;
    static constexpr uint32_t KeyF11 = 122;

    static GulpoGame* Singleton;
    static std::shared_ptr<kivo::KivoStage> GameStage;
    static std::shared_ptr<Gameplay> CurrGame;
    static double AspectRatio;
    static std::shared_ptr<kivo::KivoObjectContainer> CenterStage;
    static double CenterScreenOffset;
    static double ScreenDPI;
    static double ScreenSizeFactor;
    static double BackgroundDensityAdjust;
    static double DebugScale;

    bool Active = true;
    // The application object's own display on the runtime's display list.
    std::shared_ptr<runtime::Sprite> Display;

    void appInitialized(const std::vector<std::string>& args) override;
    void frameLoop() override;
    // The library is bound: the sea colour, the play field dropping in, the title screen.
    void postResourceLoad();
    // postResourceLoad, with the start-up error screen when it fails.
    void startPlay();
    // Whether the start-up failed (the asset library could not be read): the
    // program then exits with 1 however its run ends.
    static bool StartFailed;

    // Puts every static the game keeps back as it was before the game
    // started: the stage, the play field and its clock alias, the open
    // screens and what they keep alive, the assets, the library, the sounds,
    // the saved statuses and the level table, the screen metrics. The game's
    // end calls it, so a second game in the same process starts clean. Two
    // are left alone, as they are handed across the game's life: StartFailed
    // (the program's exit code reads it after the game has gone) and
    // SaveData::StoreFolder (set before the game starts).
    static void resetStatics();

    // How long the reason for a failed start stays on screen before the game ends.
    static constexpr int ERROR_FRAMES = 600;

    // Opens a new title screen over the play field.
    static void showTitleScreen();
    // Lets the play field open the screens (title screen, reward, dimmer, pause dialog).
    static void connectScreens();

    // The developer console with the game's own commands ("wipe",
    // "unlockAll" on the saved progress). The start-up runs it only when the
    // local parameters say debug=1.
    void setupConsole();
    static bool debugRequested();

    // The dots per inch to use when the runtime reports 72 (it does not know).
    static double substituteDPI(int stageHeight);
    // The logical screen, pixel density and effective DPI of a stage of w x h
    // device pixels; returns the dots per inch used (after substitution).
    static double applyScreenMetrics(int w, int h, double reportedDPI);
    // Scales and centres the engine stage so the logical screen fits a window
    // of w x h device pixels with its aspect ratio kept.
    static void fitToWindow(int w, int h);
    // The window has a new size: the engine stage's viewport becomes the
    // whole window and the logical screen is fitted into it.
    static void windowResized();

private:
    void stageReady();
    void finishStartup(int w, int h);
    void onKey(runtime::Event& event);
    void showStartupError(const std::string& message);

    bool ready_ = false;
    bool titleDrawn_ = false;
    bool consoleSetUp_ = false;
    std::shared_ptr<runtime::DisplayObject> errorText_;
    int errorFrames_ = 0;
    runtime::EventListenerPtr onActivate_;
    runtime::EventListenerPtr onDeactivate_;
    runtime::EventListenerPtr onResize_;
    runtime::EventListenerPtr onKey_;
};

}  // namespace gulpo
