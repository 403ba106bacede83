#pragma once
// The base of the application's main object. It brings the framework up in
// a fixed order, hands over to the subclass through appInitialized, and then
// drives every frame: frame-rate measurement, the application clock, and the
// subclass's frameLoop inside a guard that logs errors and collapses repeats.
//
// Start-up (one object per process, AppBase::TheApp):
//   construction          waits for the next frame event
//   initialise            Args, AppBaseCommands, Time::init, ambient audio,
//                         SoundManager::init, screen size, frame rate,
//                         IdealFPS/FPS/FrameDelta, host detection
//   local parameters      "localParams.cfg" from the install directory, read
//                         on a worker, decoded as URL variables into Args
//                         (only for "localhost"; missing or unreadable: skipped)
//   launch notification   the first INVOKE: CurrentDir, resize listener at
//                         priority 10000, AppVersion, appInitialized (guarded),
//                         then the frame loop on ENTER_FRAME

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qob/ConfigProperties.h"
#include "qob/Dict.h"
#include "runtime/Event.h"

namespace runtime {
class NativeApp;
class InvokeEvent;
class Sprite;
class TextField;
}  // namespace runtime

namespace qob {

// One entry of a command table for the developer console: its parameter
// text, help and handler (the console turns it into a ConsoleCommand).
struct CommandTableEntry {
    std::string params;
    std::string help;
    std::function<void(const std::vector<std::string>& args)> handler;
};
using CommandTable = std::map<std::string, CommandTableEntry>;

class AppBase {
public:
    AppBase();
    virtual ~AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    static AppBase* TheApp;
    static DictPtr Args;
    static int32_t IdealFPS;
    static int32_t FPS;
    static double IdealFrameDelta;
    static double FrameDelta;
    static int32_t ScreenWidth;
    static int32_t ScreenHeight;
    static int32_t HalfScreenWidth;
    static int32_t HalfScreenHeight;
    static std::string ServerHost;
    static std::string CurrentDir;
    static runtime::NativeApp* NativeApp;
    // The frames-per-second box and its label; none while the box is hidden.
    static std::shared_ptr<runtime::Sprite> FPSDisplayBox;
    static std::shared_ptr<runtime::TextField> FPSDisplay;

    // The application's console commands, built at start-up; registered by the
    // console when it is created.
    CommandTable AppBaseCommands;
    std::string AppVersion;

    // --- hooks for the subclass -------------------------------------------
    virtual void appInitialized(const std::vector<std::string>& args) { (void)args; }
    virtual void frameLoop() {}
    virtual void onResized() {}

    // --- facilities ---------------------------------------------------------
    static runtime::NativeApp& getStage();
    // On the last path component; the split is the first "." when compound,
    // else the last. Without a dot the extension is "".
    static std::string getFileExtension(std::string_view file, bool compound = false);
    static std::string getFileWithoutExtension(std::string_view file, bool compound = false);
    // "-name" takes the next argument as its value whatever it is (none at the
    // end); other arguments go to `positional` in order.
    static void parseArgs(const std::vector<std::string>& args, Dict& options, std::vector<std::string>& positional);
    // "-name" takes the next argument unless it starts with "-" (else true);
    // other arguments become keys mapped to true.
    DictPtr parseArgs(const std::vector<std::string>& args) const;
    // A key=value file relative to CurrentDir; a file that cannot be opened
    // logs "Couldn't open config file " and gives an empty result.
    std::shared_ptr<ConfigProperties> parseConfigFile(const std::string& filename) const;
    void exit(int errorCode = 0);
    // A small black box at the bottom left of the window showing FPS,
    // refreshed with each frame-rate measurement.
    void showFPS(bool show);
    bool isFPSShowing() const { return FPSDisplayBox != nullptr; }
    // The launch-notification handler (the runtime calls it).
    void onInvoke(runtime::InvokeEvent& event);

protected:
    // What the platform reports; subclasses and tests may say otherwise.
    // The security domain of the running content; none when not reported.
    // This desktop program is an installed application.
    virtual std::optional<std::string> securityDomain() const { return std::string("app#gulpo"); }
    // The frame rate the application declares for itself.
    virtual double declaredFrameRate() const { return 60; }

private:
    void initialise();
    void requestLocalParams();
    void parametersLoaded();
    void onFrame();
    void onResize();
    void guardFrameLoop();
    void reportFrameLoopError(std::exception_ptr error, const std::string& stack);
    // "showfps", "dumpdisplay" and "probedisplay".
    CommandTable buildCommands();

    static uint32_t FrameCount;
    static int32_t LastFrameTime;
    static std::exception_ptr LastFrameLoopError;
    static std::string LastFrameLoopErrorStack;
    static int32_t LastFrameLoopErrorCount;

    runtime::EventListenerPtr startListener_;
    runtime::EventListenerPtr invokeListener_;
    runtime::EventListenerPtr resizeListener_;
    runtime::EventListenerPtr frameListener_;
    // Shared with the worker's completion, which does nothing once the app is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qob
