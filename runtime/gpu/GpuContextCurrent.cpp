// Whether the desktop's window has made its OpenGL ES context current.
#include <SDL.h>

#include "runtime/gpu/GpuContext.h"

namespace runtime {

bool GpuContext::deviceAvailable() { return SDL_GL_GetCurrentContext() != nullptr; }

}  // namespace runtime
