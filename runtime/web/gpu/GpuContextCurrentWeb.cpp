// Whether the page's canvas has a current WebGL 2 context.
#include <emscripten/html5.h>

#include "runtime/gpu/GpuContext.h"

namespace runtime {

bool GpuContext::deviceAvailable() {
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
    return context > 0 && !emscripten_is_webgl_context_lost(context);
}

}  // namespace runtime
