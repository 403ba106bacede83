#pragma once
// The game's application object. It creates the engine stage, waits for its
// GPU context, derives the screen metrics from the stage size (the game is
// laid out for a logical height of 768), initialises localisation, the saved
// progress and the level table, reads and binds the asset library
// (Resources), and from then on draws the stage each frame. Without its
// library the game shows why on screen and ends with a failure code.

#include <memory>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "runtime/Event.h"

namespace runtime {
class DisplayObject;
}

namespace kivo {
class KivoStage;
class KivoObjectContainer;
}  // namespace kivo

namespace gulpo {

class GulpoGame : public qob::AppBase {
public:
    GulpoGame();
    ~GulpoGame() override;

    static GulpoGame* Singleton;
    static std::shared_ptr<kivo::KivoStage> GameStage;
    static int32_t LogicalScreenHeight;
    static int32_t LogicalScreenWidth;
    static double AspectRatio;
    static std::shared_ptr<kivo::KivoObjectContainer> CenterStage;
    static double CenterScreenOffset;
    static double ScreenDPI;
    static double ScreenSizeFactor;
    static double BackgroundDensityAdjust;
    static double DebugScale;

    bool Active = true;

    void appInitialized(const std::vector<std::string>& args) override;
    void frameLoop() override;
    // The start-up after the asset library is bound.
    void postResourceLoad();
    // Whether the start-up failed (the asset library could not be read).
    bool failedToStart() const { return errorText_ != nullptr; }

    // How long the reason for a failed start stays on screen before the game ends.
    static constexpr int ERROR_FRAMES = 600;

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

private:
    void stageReady();
    void finishStartup(int w, int h);
    void showStartupError(const std::string& message);

    bool ready_ = false;
    std::shared_ptr<runtime::DisplayObject> errorText_;
    int errorFrames_ = 0;
    bool consoleSetUp_ = false;
    runtime::EventListenerPtr onActivate_;
    runtime::EventListenerPtr onDeactivate_;
};

}  // namespace gulpo
