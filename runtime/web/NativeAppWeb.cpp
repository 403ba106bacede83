// The browser's window: the page's canvas with a WebGL 2 context, filling
// the page at the device's pixel density, and frames on the browser's
// animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/input/Input.h"
#include "runtime/system/UncaughtErrors.h"

namespace runtime {
namespace {

constexpr const char* kCanvas = "#canvas";
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gContext = 0;
bool gContextLost = false;

// The page shell (site/gulpo-shell.js) shows why the game cannot start.
EM_JS(void, gulpoShowStartFailure, (const char* reason), {
    if (Module.gulpoStartFailed) Module.gulpoStartFailed(UTF8ToString(reason));
});

// The canvas's size in device pixels: its CSS size times devicePixelRatio.
void devicePixelSize(int& width, int& height) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
}

EM_BOOL onContextLost(int, const void*, void*) {
    gContextLost = true;
    DebugOutput::write("The WebGL context was lost; waiting for the browser to restore it");
    return EM_TRUE;  // the default action would refuse the restoration
}

EM_BOOL onContextRestored(int, const void*, void*) {
    gContextLost = false;
    DebugOutput::write("The WebGL context was restored; rebuilding the GPU layers");
    // Every GL object died with the old context: the layers hand out new
    // contexts, and their owners rebuild as after any loss.
    UncaughtErrors::guard([] { GpuLayer::loseAllContexts(); });
    return EM_TRUE;
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    NativeApp& app = NativeApp::get();
    const bool gained = type == EMSCRIPTEN_EVENT_FOCUS;
    UncaughtErrors::guard([&] {
        Event e(gained ? NativeApp::ACTIVATE : NativeApp::DEACTIVATE);
        app.dispatchEvent(e);
        Input::get().setKeyboardFocus(gained);
    });
    return EM_FALSE;
}

void frameCallback(void* self) { static_cast<NativeApp*>(self)->runWebFrame(); }

// How long the last frames took to run (ms), for the page's measurements.
constexpr int kFrameTimes = 4096;
double gFrameTimes[kFrameTimes];
int gFrameTimesKept = 0;

}  // namespace

bool NativeApp::openWindow(const std::string& title) {
    emscripten_set_window_title(title.c_str());
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    gContext = emscripten_webgl_create_context(kCanvas, &attributes);
    if (gContext <= 0) {
        const std::string reason = "this browser offers no WebGL 2";
        DebugOutput::write(title + " cannot start: it draws with WebGL 2 and " + reason);
        gulpoShowStartFailure(reason.c_str());
        return false;
    }
    emscripten_webgl_make_context_current(gContext);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, onContextRestored);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    window_ = reinterpret_cast<SDL_Window*>(static_cast<intptr_t>(gContext));
    glContext_ = window_;
    int w = 0, h = 0;
    devicePixelSize(w, h);
    emscripten_set_canvas_element_size(kCanvas, w, h);
    stageWidth_ = w;
    stageHeight_ = h;
    // CSS pixels are 1/96 inch.
    screenDPI_ = 96.0 * emscripten_get_device_pixel_ratio();
    return true;
}

// The canvas follows the page: a resize, a rotation or a new pixel ratio
// shows as a new CSS size or ratio, looked at once a frame.
void NativeApp::pollWindowEvents() {
    if (!window_) return;
    int w = 0, h = 0;
    devicePixelSize(w, h);
    if (w == stageWidth_ && h == stageHeight_) return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    UncaughtErrors::guard([&] { setStageSize(w, h); });
}

// The browser shows what was drawn when the animation frame returns.
void NativeApp::presentFrame() {}

void NativeApp::stopRenderThread() {}  // the browser has none

void NativeApp::setWindowSize(int width, int height) {
    // A page cannot size its window; the canvas keeps filling it.
    (void)width;
    (void)height;
}

// The page's size in CSS pixels.
void NativeApp::windowSize(int& width, int& height) const {
    width = height = 0;
    if (!window_) return;
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    width = static_cast<int>(std::lround(cssWidth));
    height = static_cast<int>(std::lround(cssHeight));
}

void NativeApp::toggleFullscreen() {
    if (!window_) return;
    if (fullscreen()) {
        emscripten_exit_fullscreen();
        return;
    }
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    // Browsers allow it only in answer to a touch or a key; it is then deferred to the next one.
    const EMSCRIPTEN_RESULT result = emscripten_request_fullscreen_strategy(kCanvas, EM_TRUE, &strategy);
    if (result != EMSCRIPTEN_RESULT_SUCCESS && result != EMSCRIPTEN_RESULT_DEFERRED) {
        DebugOutput::write("Cannot switch fullscreen: the browser refused (" + std::to_string(result) + ")");
    }
}

bool NativeApp::fullscreen() const {
    EmscriptenFullscreenChangeEvent state{};
    return window_ && emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen;
}

// One animation frame. Frames are paced to the application's frame rate
// (a 120 Hz screen still plays at 60); under --virtual-time every animation
// frame is a frame.
void NativeApp::runWebFrame() {
    if (exitRequested_) {
        emscripten_cancel_main_loop();
        DebugOutput::write("The program has ended (exit code " + std::to_string(exitCode_) + ")");
        return;
    }
    if (!options_.virtualTime && !timeSource_) {
        const double now = emscripten_get_now();
        const double period = 1000.0 / frameRate_;
        // A little early is on time: animation frames jitter by a millisecond or two.
        if (now + 2.0 < nextFrameDue_) return;
        nextFrameDue_ += period;
        if (nextFrameDue_ + 250 < now) nextFrameDue_ = now + period;
    }
    // While the context is lost nothing can be drawn; the game waits.
    if (gContextLost) return;
    const double start = emscripten_get_now();
    runFrame();
    gFrameTimes[gFrameTimesKept++ % kFrameTimes] = emscripten_get_now() - start;
}

// Hands the loop to the browser: run() does not return, and the program
// lives on in the page's animation frames.
int NativeApp::run() {
    nextFrameDue_ = emscripten_get_now();
    emscripten_set_main_loop_arg(frameCallback, this, 0, EM_TRUE);
    return exitCode_;
}

}  // namespace runtime

// The times of the last frames run (at most `max`, oldest first) into `out`; gives how many.
extern "C" EMSCRIPTEN_KEEPALIVE int gulpoFrameTimes(double* out, int max) {
    using runtime::gFrameTimes;
    const int kept = std::min(runtime::gFrameTimesKept, runtime::kFrameTimes);
    const int n = std::min(kept, max);
    for (int i = 0; i < n; ++i) out[i] = gFrameTimes[(runtime::gFrameTimesKept - n + i) % runtime::kFrameTimes];
    return n;
}

// Frames shown so far, for the page and its tests.
extern "C" EMSCRIPTEN_KEEPALIVE double gulpoFrameNumber() {
    return static_cast<double>(runtime::NativeApp::get().frameNumber());
}
