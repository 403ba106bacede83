// Whether the desktop's window has its OpenGL ES context (made current on
// the main thread, or handed to the render thread).
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {

bool GpuContext::deviceAvailable() { return GpuDevice::isOpen(); }

}  // namespace runtime
