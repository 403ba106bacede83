#include "runtime/gpu/GpuResource.h"

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {

GpuResource::GpuResource(GpuContext& context) : context_(&context), name_(new uint32_t(0)) {
    context.registerResource(this);
}

GpuResource::~GpuResource() {
    // Derived destructors call dispose(); this only covers a resource whose
    // derived part never finished constructing.
    if (context_) context_->unregisterResource(this);
    delete name_;  // still here when its GL object was never deleted (no device)
}

void GpuResource::dispose() {
    if (!context_) return;
    if (GpuContext::deviceAvailable()) releaseGl();
    context_->unregisterResource(this);
    context_ = nullptr;
}

void GpuResource::requireValid() const {
    if (!context_) throw Error("GPU resource used after it was disposed or its context was lost");
}

}  // namespace runtime
