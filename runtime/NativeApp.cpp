#include "runtime/NativeApp.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/DebugOutput.h"
#include "runtime/InvokeEvent.h"
#include "runtime/SanitizerSupport.h"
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
namespace {

// What a machine without a usable OpenGL ES 3 driver lacks, and where to get it.
void reportNoGpu(const std::string& title, const std::string& reason) {
    DebugOutput::write(title + " cannot start: it draws with OpenGL ES 3.0 and found no driver that offers it (" +
                       reason +
                       "). Install the Mesa EGL and OpenGL ES drivers (on Debian: apt install libegl1 "
                       "libgles2 libegl-mesa0 libgl1-mesa-dri), or run on a graphics card whose driver offers "
                       "OpenGL ES 3.0.");
}

uint64_t steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

NativeApp& NativeApp::get() {
    static NativeApp app;
    return app;
}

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

bool NativeApp::openWindow(const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        DebugOutput::write(std::string("Cannot start the video system: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, stageWidth_, stageHeight_,
                               flags);
    if (!window_) {
        // SDL makes the window's EGL surface with it, so a missing driver shows here.
        reportNoGpu(title, std::string("cannot open an OpenGL window: ") + SDL_GetError());
        return false;
    }
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_) {
        reportNoGpu(title, std::string("cannot create an OpenGL ES 3 context: ") + SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, glContext_);
    SanitizerSupport::pinGraphicsDrivers();
    SDL_GL_SetSwapInterval(0);  // frames are paced by the loop itself
    SDL_GL_GetDrawableSize(window_, &stageWidth_, &stageHeight_);
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) screenDPI_ = ddpi;
    return true;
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
    if (width == stageWidth_ && height == stageHeight_) return;
    stageWidth_ = width;
    stageHeight_ = height;
    Event resize(RESIZE);
    dispatchEvent(resize);
}

void NativeApp::setWindowSize(int width, int height) {
    if (!window_ || width < 1 || height < 1) return;
    SDL_SetWindowSize(window_, width, height);
    // The window event may come later (or, offscreen, not at all): the size is taken now.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    setStageSize(w, h);
}

void NativeApp::toggleFullscreen() {
    if (!window_) return;
    const bool leaving = fullscreen();
    if (!leaving) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        DebugOutput::write(std::string("Cannot switch fullscreen: ") + SDL_GetError());
        return;
    }
    // Back to the size the window had; not every video driver restores it.
    if (leaving && windowedWidth_ > 0 && windowedHeight_ > 0)
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
}

bool NativeApp::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void NativeApp::setFrameRate(double fps) {
    if (!(fps > 0) || !std::isfinite(fps)) return;
    frameRate_ = std::clamp(fps, 0.01, 1000.0);
}

int NativeApp::getTimer() const {
    if (timeSource_) return timeSource_();
    if (options_.virtualTime) {
        return static_cast<int>(std::llround(static_cast<double>(frameNumber_) * 1000.0 / frameRate_));
    }
    return static_cast<int>(steadyMillis() - startTicks_);
}

double NativeApp::random() { return std::generate_canonical<double, 53>(random_); }

void NativeApp::post(std::function<void()> fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void NativeApp::deliverPosted() {
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return;
        delivering_.swap(posted_);
    }
    for (auto& fn : delivering_) UncaughtErrors::guard(fn);
    delivering_.clear();
}

void NativeApp::addRenderPass(int order, std::function<void()> pass) {
    auto at = std::upper_bound(renderPasses_.begin(), renderPasses_.end(), order,
                               [](int o, const auto& p) { return o < p.first; });
    renderPasses_.insert(at, {order, std::move(pass)});
}

void NativeApp::exit(int code) {
    if (exitRequested_) return;
    exitRequested_ = true;
    exitCode_ = code;
    Event exiting(EXITING);
    dispatchEvent(exiting);
}

void NativeApp::handleWindowEvent(const SDL_Event& e) {
    UncaughtErrors::guard([&] { dispatchWindowEvent(e); });
    for (auto& hook : sdlHooks_) UncaughtErrors::guard([&] { hook(e); });
}

void NativeApp::dispatchWindowEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        exit(0);
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(window_, &w, &h);
                setStageSize(w, h);
                break;
            }
            case SDL_WINDOWEVENT_FOCUS_GAINED: {
                Event activate(ACTIVATE);
                dispatchEvent(activate);
                break;
            }
            case SDL_WINDOWEVENT_FOCUS_LOST: {
                Event deactivate(DEACTIVATE);
                dispatchEvent(deactivate);
                break;
            }
            default: break;
        }
    }
}

void NativeApp::pollWindowEvents() {
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleWindowEvent(e);
}

// The launch notification goes to the first listener that asks for it, once.
void NativeApp::deliverInvoke() {
    if (invokeDelivered_ || !hasEventListener(INVOKE)) return;
    invokeDelivered_ = true;
    InvokeEvent invoke(options_.appArguments, currentDirectory());
    UncaughtErrors::guard([&] { dispatchEvent(invoke); });
}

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
    if (window_) {
        SDL_GL_SwapWindow(window_);
        GpuWindow::frameSubmitted();
    }
    ++frameNumber_;
    if (options_.frames >= 0 && frameNumber_ >= static_cast<uint64_t>(options_.frames)) exit(0);
}

void NativeApp::pace() {
    if (options_.virtualTime || timeSource_) return;
    const double period = 1000.0 / frameRate_;
    nextFrameDue_ += period;
    const double now = static_cast<double>(steadyMillis());
    // After a long stall, start afresh instead of racing to catch up.
    if (nextFrameDue_ + 250 < now) nextFrameDue_ = now;
    if (nextFrameDue_ > now) {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>((nextFrameDue_ - now) * 1000)));
    }
}

int NativeApp::run() {
    nextFrameDue_ = static_cast<double>(steadyMillis());
    while (!exitRequested_) {
        runFrame();
        if (!exitRequested_) pace();
    }
    if (window_) {
        GpuWindow::forgetFrames();
        SDL_GL_DeleteContext(glContext_);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        glContext_ = nullptr;
    }
    SDL_Quit();
    return exitCode_;
}

}  // namespace runtime
