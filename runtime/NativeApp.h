#pragma once
// The application shell: the window with its GL context, the per-frame
// event, the millisecond clock, the launch notification, life-cycle
// notifications and the queue that brings worker results to the main thread.
//
// One instance per process (NativeApp::get()). Without start() it runs
// frames with no window at all, which is how tests drive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "runtime/EventDispatcher.h"
#include "runtime/LaunchOptions.h"

union SDL_Event;
struct SDL_Window;

namespace runtime {

class Stage;

class NativeApp : public EventDispatcher {
public:
    // Event types sent to the app object.
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* INVOKE = "invoke";
    static constexpr const char* EXITING = "exiting";

    static NativeApp& get();

    // Opens SDL, the window and its OpenGL ES 3 context (offscreen when
    // headless). Returns false, with the reason in the debug output, if that fails.
    bool start(const LaunchOptions& options, const std::string& title);
    // Runs frames until exit() or the --frames limit; returns the exit code.
    int run();
    // One frame: window events, queued deliveries, ENTER_FRAME, render passes, present.
    void runFrame();
    // The browser's animation-frame callback: paces, then runs a frame.
    void runWebFrame();
    void exit(int code = 0);
    // Ends the render thread (desktop), its calls done: GL runs on this
    // thread from then on. For a process that leaves main() without run()
    // (tests, benchmarks), before static destruction starts: the driver's
    // own statics go then, and must not while the thread still draws.
    void stopRenderThread();
    // Forgets an exit request, for a process that runs several application
    // objects one after another (tests).
    void cancelExit() {
        exitRequested_ = false;
        exitCode_ = 0;
    }
    // Sends a launch notification now: the application invoked again while
    // it runs.
    void invoke(const std::vector<std::string>& arguments, const std::string& currentDirectory);
    // The next listener that asks gets the first launch notification again
    // (a new application object in tests).
    void resetLaunchNotification() { invokeDelivered_ = false; }
    bool exitRequested() const { return exitRequested_; }
    int exitCode() const { return exitCode_; }

    const LaunchOptions& options() const { return options_; }
    const std::vector<std::string>& arguments() const { return options_.appArguments; }
    std::string currentDirectory() const;
    // Where the executable's data lives: next to it in the build tree,
    // <prefix>/share/gulpo when installed under <prefix>/bin.
    const std::string& installDirectory() const;
    void setInstallDirectory(std::string dir) { installDirectory_ = std::move(dir); }
    static std::string version();

    // Window. Sizes are in window pixels.
    int stageWidth() const { return stageWidth_; }
    int stageHeight() const { return stageHeight_; }
    void setStageSize(int width, int height);  // also sends RESIZE
    // Asks the window for a new size (window pixels), as a user dragging its
    // border would; the RESIZE follows at once. Nothing without a window.
    void setWindowSize(int width, int height);
    // The window's size in the window system's units (what a user drags); 0 without a window.
    void windowSize(int& width, int& height) const;
    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps);
    double screenDPI() const { return screenDPI_; }
    bool hasWindow() const { return window_ != nullptr; }
    // Switches the window between fullscreen on its display and a window; the
    // new size arrives as a resize.
    void toggleFullscreen();
    bool fullscreen() const;
    SDL_Window* window() const { return window_; }
    bool headless() const { return options_.headless; }

    // The millisecond clock: real time since start, or exactly one frame per
    // frame under --virtual-time. Tests may install their own source.
    int getTimer() const;
    void setTimeSource(std::function<int()> source) { timeSource_ = std::move(source); }
    uint64_t frameNumber() const { return frameNumber_; }

    // The unseeded uniform random source, [0, 1); reproducible under --random-seed.
    double random();
    void seedRandom(uint64_t seed) { random_.seed(seed); }

    // Thread-safe: runs `fn` on the main thread before the next frame event.
    void post(std::function<void()> fn);
    void deliverPosted();

    // Hooks for runtime modules (input, GPU, display list, screenshots).
    using SdlEventHook = std::function<void(const SDL_Event&)>;
    void addSdlEventHook(SdlEventHook hook) { sdlHooks_.push_back(std::move(hook)); }
    // Runs at the start of each frame, after window events and queued deliveries.
    void addFrameStartHook(std::function<void()> hook) { frameStartHooks_.push_back(std::move(hook)); }
    // Render passes draw the finished frame into the window in ascending order
    // (GPU layers, then the display list); after them the frame-end hooks run
    // (screenshots read the composited frame), then the frame is presented.
    void addRenderPass(int order, std::function<void()> pass);
    void addFrameEndHook(std::function<void()> hook) { frameEndHooks_.push_back(std::move(hook)); }

    // The window's display list (created on first use; composited after the GPU layers).
    Stage& stage();

    // The type of the notification of an error that escaped one of the
    // runtime's event handlers (runtime/system/UncaughtErrors.h): the frame
    // event, window events, hooks and queued deliveries are all guarded.
    static constexpr const char* UNCAUGHT_ERROR = "uncaughtError";

private:
    NativeApp();
    void pollWindowEvents();
    void handleWindowEvent(const SDL_Event& e);
    void dispatchWindowEvent(const SDL_Event& e);
    void deliverInvoke();
    void pace();
    // The platform's window (NativeAppWindow.cpp, or the web backend's page canvas).
    bool openWindow(const std::string& title);
    void presentFrame();
    void startRenderThread();
    static uint64_t steadyMillis();

    LaunchOptions options_;
    // Made in start() and freed at the end of run(); a process that never
    // runs the loop (tests) keeps them to its end, as freeing them during
    // static destruction could outlive the GL driver.
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    int stageWidth_ = 1024;
    int stageHeight_ = 768;
    int windowedWidth_ = 0;  // the window's size before it went fullscreen
    int windowedHeight_ = 0;
    double frameRate_ = 60;
    double screenDPI_ = 72;  // what is reported when the screen does not say
    bool exitRequested_ = false;
    int exitCode_ = 0;
    bool invokeDelivered_ = false;
    uint64_t frameNumber_ = 0;
    uint64_t startTicks_ = 0;
    double nextFrameDue_ = 0;  // ms on the steady clock
    std::function<int()> timeSource_;
    mutable std::string installDirectory_;
    std::mt19937_64 random_;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> delivering_;

    std::vector<SdlEventHook> sdlHooks_;
    std::vector<std::function<void()>> frameStartHooks_;
    std::vector<std::pair<int, std::function<void()>>> renderPasses_;
    std::vector<std::function<void()>> frameEndHooks_;
    Event enterFrameEvent_{ENTER_FRAME};
    std::shared_ptr<Stage> stage_;
};

}  // namespace runtime
