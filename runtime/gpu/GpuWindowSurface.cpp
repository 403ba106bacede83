// The size of the desktop window's drawing surface: EGL's, else SDL's drawable.
#include <SDL.h>
#include <epoxy/egl.h>

#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuWindow.h"

namespace runtime {
namespace {

// The window's EGL surface as last seen current on the asking thread: a
// render thread holds the context, so the main thread asks by handle
// (EGL's queries work from any thread).
EGLDisplay gDisplay = EGL_NO_DISPLAY;
EGLSurface gSurface = EGL_NO_SURFACE;

}  // namespace

bool GpuWindow::surfaceSize(int& width, int& height) {
    if (!GpuContext::deviceAvailable()) return false;
    const bool egl = epoxy_has_egl();
    if (egl && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        gDisplay = eglGetCurrentDisplay();
        gSurface = eglGetCurrentSurface(EGL_DRAW);
    }
    if (egl && gDisplay != EGL_NO_DISPLAY) {
        EGLint w = 0, h = 0;
        if (gSurface == EGL_NO_SURFACE || !eglQuerySurface(gDisplay, gSurface, EGL_WIDTH, &w) ||
            !eglQuerySurface(gDisplay, gSurface, EGL_HEIGHT, &h)) {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
    // Other window systems resize the drawable with the window.
    SDL_Window* window = NativeApp::get().window();
    if (!window) return false;
    SDL_GL_GetDrawableSize(window, &width, &height);
    return true;
}

}  // namespace runtime
