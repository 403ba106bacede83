#pragma once
// The game's application object. It creates the engine stage, waits for its
// GPU context, derives the screen metrics from the stage size (the game is
// laid out for a logical height of 768), initialises localisation, the saved
// progress and the level table, and from then on draws the stage each frame.
// The asset library, the play field and the screens join here later.

#include <memory>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "runtime/Event.h"

namespace kivo {
class KivoStage;
class KivoObjectContainer;
class KivoQuad;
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

    // A black quad over the whole logical screen that keeps touches from
    // what lies behind it (the title screen's and the pause dimmer's shade).
    static std::shared_ptr<kivo::KivoQuad> makeScreenShade();

    // The dots per inch to use when the runtime reports 72 (it does not know).
    static double substituteDPI(int stageHeight);
    // The logical screen, pixel density and effective DPI of a stage of w x h
    // device pixels; returns the dots per inch used (after substitution).
    static double applyScreenMetrics(int w, int h, double reportedDPI);

private:
    void stageReady();
    void finishStartup(int w, int h);

    bool ready_ = false;
    runtime::EventListenerPtr onActivate_;
    runtime::EventListenerPtr onDeactivate_;
};

}  // namespace gulpo
