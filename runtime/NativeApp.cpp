#include "runtime/NativeApp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/DebugOutput.h"
#include "runtime/InvokeEvent.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/ScreenCapture.h"
#include "runtime/input/Input.h"
#include "runtime/WorkerPool.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/gpu/GpuWindow.h"
#include "runtime/input/InputRecorder.h"
#include "runtime/input/InputScript.h"
#include "runtime/system/UncaughtErrors.h"

namespace runtime {

uint64_t NativeApp::steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

NativeApp& NativeApp::get() {
    static NativeApp app;
    return app;
}

// Seeded differently from run to run by default; start seeds again when a seed option is given.
NativeApp::NativeApp() : random_(std::random_device{}()) { startTicks_ = steadyMillis(); }

bool NativeApp::start(const LaunchOptions& options, const std::string& title) {
    options_ = options;
    stageWidth_ = options.windowWidth;
    stageHeight_ = options.windowHeight;
    if (options.randomSeed) random_.seed(*options.randomSeed);
    if (!options.logFile.empty() && !DebugOutput::setLogFile(options.logFile)) {
        DebugOutput::write("Cannot open the log file " + options.logFile);
    }
    if (options.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    startTicks_ = steadyMillis();
    nextFrameDue_ = static_cast<double>(startTicks_);
    const bool opened = openWindow(title);
    // Input, the --input script, the --record file and the --screenshot frames ride on the hooks.
    Input::get().install();
    if (options.touch) Input::get().setMaxTouchPoints(Input::TOUCH_POINTS_OF_A_TOUCH_DEVICE);
    if (!options.inputFile.empty()) InputScript::load(options.inputFile).installOnApp();
    if (!options.recordFile.empty()) InputRecorder::installOnApp(options.recordFile);
    ScreenCapture::install(options.screenshots);
    // After the screenshots, so that a lost frame is still captured as it was shown.
    if (!options.loseContextFrames.empty()) {
        addFrameEndHook([frames = options.loseContextFrames] {
            const uint64_t frame = NativeApp::get().frameNumber() + 1;
            if (std::find(frames.begin(), frames.end(), frame) == frames.end()) return;
            DebugOutput::write("Losing the GPU context after frame " + std::to_string(frame));
            GpuLayer::loseAllContexts();
        });
    }
    // The audio device opens with the window, so that a missing one is known,
    // and logged once, at start-up rather than at the first sound.
    if (opened) AudioOutput::get().start();
    return opened;
}

std::string NativeApp::currentDirectory() const {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
}

const std::string& NativeApp::installDirectory() const {
    if (!installDirectory_.empty()) return installDirectory_;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
    // Installed, the game's files are in share/gulpo beside bin/ (or games/,
    // where Debian keeps games).
    if (dir.filename() == "bin" || dir.filename() == "games") {
        auto shared = dir.parent_path() / "share" / "gulpo";
        if (std::filesystem::is_directory(shared, ec)) dir = shared;
    }
    installDirectory_ = dir.string();
    return installDirectory_;
}

std::string NativeApp::version() { return GULPO_VERSION; }

void NativeApp::setStageSize(int width, int height) {
    // Setting the same size sends nothing, so a window event arriving after setWindowSize has
    // already taken the size causes no second RESIZE.
    if (width == stageWidth_ && height == stageHeight_) return;
    stageWidth_ = width;
    stageHeight_ = height;
    Event resize(RESIZE);
    dispatchEvent(resize);
}

void NativeApp::setFrameRate(double fps) {
    // Written as a negated test so that NaN, which fails every comparison, is refused along with
    // zero and negative rates.
    if (!(fps > 0) || !std::isfinite(fps)) return;
    frameRate_ = std::clamp(fps, 0.01, 1000.0);
}

int NativeApp::getTimer() const {
    if (timeSource_) return timeSource_();
    if (options_.virtualTime) {
        // Computed from the frame number rather than summed, so rounding does not build up: at 30
        // frames a second, frames 1, 2 and 3 give 33, 67 and 100 ms.
        return static_cast<int>(std::llround(static_cast<double>(frameNumber_) * 1000.0 / frameRate_));
    }
    return static_cast<int>(steadyMillis() - startTicks_);
}

// 53 random bits fill the precision of a double; the result lies from 0 up to but not including 1.
double NativeApp::random() { return std::generate_canonical<double, 53>(random_); }

// Only queues the function; it runs on the thread that calls deliverPosted, in the order of
// posting.
void NativeApp::post(std::function<void()> fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void NativeApp::deliverPosted() {
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return;
        // The functions run after the lock is released, so one of them may call post without
        // deadlock. What it posts goes into the emptied queue and waits for the next frame.
        delivering_.swap(posted_);
    }
    for (auto& fn : delivering_) UncaughtErrors::guard(fn);
    delivering_.clear();
}

void NativeApp::addRenderPass(int order, std::function<void()> pass) {
    // upper_bound finds the place after all passes of the same order, so equal orders draw in the
    // order they were added: with 0, 100, 100 a new 100 goes last and a new 50 goes second.
    auto at = std::upper_bound(renderPasses_.begin(), renderPasses_.end(), order,
                               [](int o, const auto& p) { return o < p.first; });
    renderPasses_.insert(at, {order, std::move(pass)});
}

void NativeApp::exit(int code) {
    // The first call decides the exit code. The flag is set before the event goes out, so a
    // listener that calls exit again returns here instead of dispatching without end.
    if (exitRequested_) return;
    exitRequested_ = true;
    exitCode_ = code;
    Event exiting(EXITING);
    dispatchEvent(exiting);
}

// The launch notification goes to the first listener that asks for it, once.
void NativeApp::deliverInvoke() {
    // Tried every frame until someone listens, so a listener added late still receives the
    // arguments.
    if (invokeDelivered_ || !hasEventListener(INVOKE)) return;
    invokeDelivered_ = true;
    InvokeEvent invoke(options_.appArguments, currentDirectory());
    UncaughtErrors::guard([&] { dispatchEvent(invoke); });
}

// Sends a notification at once with the given arguments. It neither checks nor sets
// invokeDelivered_, so it can be repeated and does not use up the launch one.
void NativeApp::invoke(const std::vector<std::string>& arguments, const std::string& currentDirectory) {
    InvokeEvent event(arguments, currentDirectory);
    dispatchEvent(event);
}

void NativeApp::runFrame() {
    pollWindowEvents();
    // Under virtual time a run is reproducible frame for frame: work handed
    // to the workers in one frame (file reads, decoding) is delivered at the
    // start of the next, however busy the machine is.
    if (options_.virtualTime) WorkerPool::drain();
    deliverPosted();
    deliverInvoke();
    for (auto& hook : frameStartHooks_) UncaughtErrors::guard(hook);
    UncaughtErrors::guard([this] { dispatchEvent(enterFrameEvent_); });
    if (window_) {
        // The GPU layers (orders below 100) clear the frame themselves; without them it starts black.
        if (renderPasses_.empty() || renderPasses_.front().first >= 100) {
            GpuWindow::clear(stageWidth_, stageHeight_);
        }
        for (auto& pass : renderPasses_) UncaughtErrors::guard(pass.second);
    }
    for (auto& hook : frameEndHooks_) UncaughtErrors::guard(hook);
    if (window_) presentFrame();
    ++frameNumber_;
    if (options_.frames >= 0 && frameNumber_ >= static_cast<uint64_t>(options_.frames)) exit(0);
}

void NativeApp::pace() {
    // Neither virtual time nor a supplied time source follows the real clock, so frames run
    // without sleeping.
    if (options_.virtualTime || timeSource_) return;
    const double period = 1000.0 / frameRate_;
    // Counted from the previous due time, not from now, so late wake-ups do not add up. At 25
    // frames a second the period is 40 ms: with a due time of 1000 the next is 1040, and a frame
    // finished at 1015 sleeps 25 ms.
    nextFrameDue_ += period;
    // With a due time of 1040, a frame ending at 1200 keeps it and the next frames run without
    // sleep until they catch up; one ending at 1300 is more than 250 ms late and moves the due
    // time to 1300.
    const double now = static_cast<double>(steadyMillis());
    // After a long stall, start afresh instead of racing to catch up.
    if (nextFrameDue_ + 250 < now) nextFrameDue_ = now;
    if (nextFrameDue_ > now) {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>((nextFrameDue_ - now) * 1000)));
    }
}

}  // namespace runtime
