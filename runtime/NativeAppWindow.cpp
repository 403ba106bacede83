// The desktop's window: SDL2 with an OpenGL ES 3 context (offscreen under
// --headless), its events, presenting, and the paced frame loop.
#include <SDL.h>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/SanitizerSupport.h"
#include "runtime/gpu/GpuDevice.h"
#include "runtime/gpu/GpuWindow.h"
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

void swapGl(SDL_Window* const& window) { SDL_GL_SwapWindow(window); }

}  // namespace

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
    // No depth or stencil: a context that asks for them draws into a
    // framebuffer of its own, and a depth buffer on the window, even unused,
    // keeps a software rasteriser off its fast path for textured rectangles.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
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
    GpuDevice::opened();
    int surfaceWidth = 0, surfaceHeight = 0;
    GpuWindow::surfaceSize(surfaceWidth, surfaceHeight);  // learns the surface while the context is current here
    if (options_.renderThread) startRenderThread();
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) screenDPI_ = ddpi;
    return true;
}

// The GL context moves to a render thread; the main thread then only writes
// the frame's GL calls down (see runtime/gpu/GpuDevice.h).
void NativeApp::startRenderThread() {
    SDL_Window* window = window_;
    SDL_GLContext context = glContext_;
    GpuThreadHooks hooks;
    hooks.releaseHere = [window] { SDL_GL_MakeCurrent(window, nullptr); };
    hooks.acquire = [window, context] {
        if (SDL_GL_MakeCurrent(window, context) == 0) return true;
        DebugOutput::write(std::string("The render thread cannot take the GL context: ") + SDL_GetError());
        return false;
    };
    hooks.release = [window] { SDL_GL_MakeCurrent(window, nullptr); };
    hooks.acquireHere = [window, context] { SDL_GL_MakeCurrent(window, context); };
    // An SDL thread: SDL frees what it keeps per thread (the current GL
    // window and context) only for threads it made.
    static SDL_Thread* thread = nullptr;
    hooks.start = [](void (*run)(void*), void* arg) {
        struct Start {
            void (*run)(void*);
            void* arg;
        };
        static Start start;
        start = {run, arg};
        thread = SDL_CreateThread(
            [](void* s) {
                const Start& what = *static_cast<Start*>(s);
                what.run(what.arg);
                return 0;
            },
            "render", &start);
        return thread != nullptr;
    };
    hooks.join = [] {
        SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    };
    GpuDevice::startRenderThread(std::move(hooks));
}

void NativeApp::stopRenderThread() { GpuDevice::stopRenderThread(); }

void NativeApp::setWindowSize(int width, int height) {
    if (!window_ || width < 1 || height < 1) return;
    SDL_SetWindowSize(window_, width, height);
    // The window event may come later (or, offscreen, not at all): the size is taken now.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    setStageSize(w, h);
}

void NativeApp::windowSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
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

void NativeApp::presentFrame() {
    GpuDevice::record<&swapGl>(window_);
    GpuWindow::frameSubmitted();
    GpuDevice::endFrame();
}

int NativeApp::run() {
    nextFrameDue_ = static_cast<double>(steadyMillis());
    while (!exitRequested_) {
        runFrame();
        if (!exitRequested_) pace();
    }
    if (window_) {
        GpuWindow::forgetFrames();
        GpuDevice::closing();
        SDL_GL_DeleteContext(glContext_);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        glContext_ = nullptr;
    }
    SDL_Quit();
    return exitCode_;
}

}  // namespace runtime
