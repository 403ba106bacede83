// The size of the canvas's drawing buffer, which the web backend sets itself.
#include <emscripten/html5.h>

#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuWindow.h"

namespace runtime {

bool GpuWindow::surfaceSize(int& width, int& height) {
    if (!GpuContext::deviceAvailable()) return false;
    return emscripten_get_canvas_element_size("#canvas", &width, &height) == EMSCRIPTEN_RESULT_SUCCESS;
}

}  // namespace runtime
