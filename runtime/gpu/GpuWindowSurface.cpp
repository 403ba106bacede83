// The size of the desktop window's drawing surface: EGL's, else SDL's drawable.
#include <SDL.h>
#include <epoxy/egl.h>

#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuWindow.h"

namespace runtime {

bool GpuWindow::surfaceSize(int& width, int& height) {
    if (!GpuContext::deviceAvailable()) return false;
    if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        EGLDisplay display = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        EGLint w = 0, h = 0;
        if (surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
            !eglQuerySurface(display, surface, EGL_HEIGHT, &h)) {
            return false;
        }
        width = w;
        height = h;
        return true;
    }
    // Other window systems resize the drawable with the window.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return false;
    SDL_GL_GetDrawableSize(window, &width, &height);
    return true;
}

}  // namespace runtime
