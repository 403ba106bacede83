/*
 * Carries an application from construction to its frame loop. The constructor waits for a frame
 * event, initialise sets up the shared static state and settles ServerHost, and parametersLoaded
 * then waits for the launch notification. On that, onInvoke calls appInitialized and attaches the
 * frame listener, after which onFrame measures the frame rate, advances the clock and runs
 * frameLoop under a guard that counts repeated errors instead of logging each. The remaining
 * functions help with file names, command-line arguments and config files.
 */
#include "qob/AppBase.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qob/Log.h"
#include "qob/Error.h"
#include "qob/NumberConvert.h"
#include "qob/SoundManager.h"
#include "qob/Time.h"
#include "runtime/display/TextField.h"
#include "runtime/InvokeEvent.h"
#include "runtime/NativeApp.h"
#include "runtime/URLVariables.h"
#include "runtime/files/Files.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/GlobalSound.h"

namespace qob {

AppBase* AppBase::TheApp = nullptr;
DictPtr AppBase::Args;
int32_t AppBase::IdealFPS = 60;
int32_t AppBase::FPS = 60;
double AppBase::IdealFrameDelta = 1.0 / 60;
double AppBase::FrameDelta = 1.0 / 60;
int32_t AppBase::ScreenWidth = 0;
int32_t AppBase::ScreenHeight = 0;
int32_t AppBase::HalfScreenWidth = 0;
int32_t AppBase::HalfScreenHeight = 0;
std::string AppBase::ServerHost;
std::string AppBase::CurrentDir;
runtime::NativeApp* AppBase::NativeApp = nullptr;
// Frames since the last rate measurement, not since the start; onFrame sets it back to 0 on
// reaching IdealFPS.
uint32_t AppBase::FrameCount = 0;
// Timer reading at the last rate measurement, not at the previous frame.
int32_t AppBase::LastFrameTime = 0;
std::exception_ptr AppBase::LastFrameLoopError;
std::string AppBase::LastFrameLoopErrorStack;
// Repeats held back from the log; the next frame that runs without an error reports and clears
// them.
int32_t AppBase::LastFrameLoopErrorCount = 0;

namespace {

constexpr const char* kLocalParamsFile = "localParams.cfg";
constexpr uint64_t kLocalParamsMaxBytes = 1024 * 1024;  // a few lines in practice
constexpr int kResizePriority = 10000;
constexpr const char* kRevision = " r519";

// The stack-trace text of an error; empty for errors without one.
std::string stackOf(const std::exception_ptr& error) {
    // An exception_ptr cannot be inspected directly, so it is rethrown and caught by type.
    try {
        std::rethrow_exception(error);
    } catch (const runtime::Error& e) {
        return e.getStackTrace();
    } catch (...) {
        return "";
    }
}

}  // namespace

AppBase::AppBase() {
    TheApp = this;
    // Not part of any display tree yet: start on the next frame event.
    auto& app = runtime::NativeApp::get();
    // By the time the event comes, derived constructors have run and initialise works on a
    // complete object. The listener removes itself first, so the start happens once.
    startListener_ = runtime::makeListener([this](runtime::Event&) {
        runtime::NativeApp::get().removeEventListener(runtime::NativeApp::ENTER_FRAME, startListener_);
        initialise();
    });
    app.addEventListener(runtime::NativeApp::ENTER_FRAME, startListener_, false, 0, true);
}

// Clearing alive_ tells a parameter read still under way to leave this object alone. The listeners
// capture this, so whichever of them are set must be removed here.
AppBase::~AppBase() {
    *alive_ = false;
    auto& app = runtime::NativeApp::get();
    for (auto* l : {&startListener_, &frameListener_}) {
        if (*l) app.removeEventListener(runtime::NativeApp::ENTER_FRAME, *l);
    }
    if (invokeListener_) app.removeEventListener(runtime::NativeApp::INVOKE, invokeListener_);
    if (resizeListener_) app.removeEventListener(runtime::NativeApp::RESIZE, resizeListener_);
    if (TheApp == this) TheApp = nullptr;
}

void AppBase::initialise() {
    auto& app = runtime::NativeApp::get();
    Args = Dict::create();
    AppBaseCommands = buildCommands();
    Time::init();
    runtime::GlobalSound::setAmbientMode(true);
    SoundManager::init();
    // This runtime has no right-click menu to trim.
    ScreenWidth = app.stageWidth();
    ScreenHeight = app.stageHeight();
    HalfScreenWidth = ScreenWidth / 2;
    HalfScreenHeight = ScreenHeight / 2;
    // The desktop runtime passes no loader parameters.
    app.setFrameRate(declaredFrameRate());
    IdealFPS = toInt32(app.frameRate());
    // The rate is a divisor here and in onFrame, which also waits for FrameCount to reach it, so
    // it must be positive.
    if (IdealFPS <= 0) IdealFPS = 1;
    FPS = IdealFPS;
    IdealFrameDelta = FrameDelta = 1.0 / IdealFPS;
    LastFrameTime = app.getTimer();
    FrameCount = 0;
    LastFrameLoopError = nullptr;
    LastFrameLoopErrorStack.clear();
    LastFrameLoopErrorCount = 0;

    std::optional<std::string> domain = securityDomain();
    if (!domain) {
        ServerHost = "localhost";
        parametersLoaded();
        return;
    }
    ServerHost = *domain;
    // rfind from position 0 tests only the start of the string: "app#demo" becomes "localhost",
    // while "my.app#demo" stays as it is.
    if (ServerHost.rfind("app#", 0) == 0) ServerHost = "localhost";
    if (ServerHost == "localhost") {
        requestLocalParams();
    } else {
        parametersLoaded();
    }
}

// Reads the file on a worker, then merges its name and value pairs into Args. Start-up goes on
// through parametersLoaded whether or not the read worked, but not before it has ended.
void AppBase::requestLocalParams() {
    std::string path =
        (std::filesystem::path(runtime::NativeApp::get().installDirectory()) / kLocalParamsFile).string();
    // The object may be gone when the read ends, so the completion checks this flag before it
    // touches any member.
    std::weak_ptr<bool> alive = alive_;
    runtime::WorkerPool::run(
        [path]() -> runtime::WorkerPool::Result {
            // Only a small regular file: a pipe in its place must not hold up the start.
            try {
                return {std::make_shared<std::string>(runtime::Files::readSmallFile(path, kLocalParamsMaxBytes)), ""};
            } catch (const std::exception& e) {
                return {nullptr, e.what()};
            }
        },
        [this, alive](runtime::WorkerPool::Result result) {
            auto flag = alive.lock();
            if (!flag || !*flag) return;
            // A read error changes nothing and is not logged.
            if (result.error.empty() && result.value) {
                const auto& text = *std::static_pointer_cast<std::string>(result.value);
                for (auto& [name, value] : runtime::URLVariables::decode(text)) Args->set(Value(name), Value(value));
            }
            parametersLoaded();
        });
}

void AppBase::parametersLoaded() {
    NativeApp = &runtime::NativeApp::get();
    invokeListener_ = runtime::makeListenerFor<runtime::InvokeEvent>([this](runtime::InvokeEvent& e) { onInvoke(e); });
    NativeApp->addEventListener(runtime::NativeApp::INVOKE, invokeListener_);
}

void AppBase::onInvoke(runtime::InvokeEvent& event) {
    // Only the first launch notification counts.
    if (!invokeListener_) return;
    CurrentDir = event.currentDirectory;
    auto& app = runtime::NativeApp::get();
    app.removeEventListener(runtime::NativeApp::INVOKE, invokeListener_);
    // An empty invokeListener_ marks the launch as handled; the test at the top relies on it.
    invokeListener_.reset();

    resizeListener_ = runtime::makeListener([this](runtime::Event&) { onResize(); });
    app.addEventListener(runtime::NativeApp::RESIZE, resizeListener_, false, kResizePriority);
    AppVersion = runtime::NativeApp::version() + kRevision;
    try {
        appInitialized(event.arguments);
    } catch (const std::exception& e) {
        Log::error("Error in appInitialized:", e);
    } catch (...) {
        Log::error("Error in appInitialized:", std::current_exception());
    }
    // Attached last, so that frameLoop does not run before appInitialized has finished. It is
    // attached even if appInitialized failed.
    frameListener_ = runtime::makeListener([this](runtime::Event&) { onFrame(); });
    app.addEventListener(runtime::NativeApp::ENTER_FRAME, frameListener_);
}

void AppBase::onFrame() {
    if (++FrameCount == static_cast<uint32_t>(IdealFPS)) {
        FrameCount = 0;
        int32_t now = runtime::NativeApp::get().getTimer();
        // The mean over a whole batch: with IdealFPS 60, 60 frames in 1200 ms give 1200 / 60000 =
        // 0.02 seconds, and so an FPS of 50.
        FrameDelta = (now - LastFrameTime) / (IdealFPS * 1000.0);
        FPS = toInt32(1 / FrameDelta);
        LastFrameTime = now;
        if (FPSDisplay) FPSDisplay->setText(std::to_string(FPS));
    }
    // Not guarded: the clock guards its own callbacks.
    if (Time::Singleton) Time::Singleton->frameUpdate();
    guardFrameLoop();
}

// Runs one frame and keeps its error from reaching the event dispatcher. A frame without an error
// ends the series: the remembered error is forgotten, so the same one would be logged in full if
// it came back.
void AppBase::guardFrameLoop() {
    try {
        frameLoop();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        reportFrameLoopError(error, stackOf(error));
        return;
    }
    LastFrameLoopError = nullptr;
    LastFrameLoopErrorStack.clear();
    if (LastFrameLoopErrorCount > 0) {
        Log::error("( +" + std::to_string(LastFrameLoopErrorCount) + " more just like it!)");
        LastFrameLoopErrorCount = 0;
    }
}

void AppBase::reportFrameLoopError(std::exception_ptr error, const std::string& stack) {
    // Errors count as the same when their stack texts match. If one error strikes 100 frames in a
    // row, the first is logged, 99 are counted, and the next good frame logs "+99".
    if (LastFrameLoopError && stack == LastFrameLoopErrorStack) {
        ++LastFrameLoopErrorCount;
        return;
    }
    Log::error("Error in frame loop.", error);
    LastFrameLoopError = error;
    LastFrameLoopErrorStack = stack;
}

void AppBase::onResize() {
    auto& app = runtime::NativeApp::get();
    ScreenWidth = app.stageWidth();
    ScreenHeight = app.stageHeight();
    HalfScreenWidth = ScreenWidth / 2;
    HalfScreenHeight = ScreenHeight / 2;
    // Called last, so that it sees the new sizes.
    onResized();
}

runtime::NativeApp& AppBase::getStage() { return runtime::NativeApp::get(); }

namespace {

// Cutting off the directories first keeps their dots out of the split: "lib.d/readme" becomes
// "readme", which has no extension.
std::string_view lastComponent(std::string_view file) {
    size_t slash = file.find_last_of('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// For "pack.tar.gz", compound splits at the first dot into "pack" and "tar.gz"; otherwise the last
// dot gives "pack.tar" and "gz".
size_t splitPoint(std::string_view name, bool compound) { return compound ? name.find('.') : name.rfind('.'); }

}  // namespace

// A name without a dot and a name ending in its only dot both give an empty string. A leading dot
// splits too: ".profile" has the extension "profile".
std::string AppBase::getFileExtension(std::string_view file, bool compound) {
    std::string_view name = lastComponent(file);
    size_t dot = splitPoint(name, compound);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string AppBase::getFileWithoutExtension(std::string_view file, bool compound) {
    std::string_view name = lastComponent(file);
    size_t dot = splitPoint(name, compound);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// An option takes the next argument whatever it looks like: "-a -b x" sets a to "-b" and leaves x
// positional. An option at the very end gets a default-constructed Value. Neither output is
// cleared first, so results add to what the caller passed in.
void AppBase::parseArgs(const std::vector<std::string>& args, Dict& options, std::vector<std::string>& positional) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            Value value = i + 1 < args.size() ? Value(args[++i]) : Value();
            options.set(Value(arg.substr(1)), value);
        } else {
            positional.push_back(arg);
        }
    }
}

// Unlike the other overload, an option here takes the next argument only if that does not start
// with a dash: "-a -b x y" gives a = true, b = "x" and y = true. A value such as -5 therefore
// becomes an option named "5". A repeated name is simply set again.
DictPtr AppBase::parseArgs(const std::vector<std::string>& args) const {
    auto result = Dict::create();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            bool hasValue = i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-');
            result->set(Value(arg.substr(1)), hasValue ? Value(args[++i]) : Value(true));
        } else {
            result->set(Value(arg), true);
        }
    }
    return result;
}

// A relative name is looked up in CurrentDir, which onInvoke fills in; while that is empty, the
// process's working directory serves. An absolute name replaces the directory altogether. A file
// that cannot be opened yields a warning and empty properties, not a null pointer.
std::shared_ptr<ConfigProperties> AppBase::parseConfigFile(const std::string& filename) const {
    std::filesystem::path path = std::filesystem::path(CurrentDir.empty() ? "." : CurrentDir) / filename;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning("Couldn't open config file " + filename,
                     Error(std::string("Cannot open ") + path.string() + ": " + std::strerror(errno)));
        return std::make_shared<ConfigProperties>();
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    return ConfigProperties::parseConfig(text.str());
}

void AppBase::exit(int errorCode) { runtime::NativeApp::get().exit(errorCode); }

}  // namespace qob
