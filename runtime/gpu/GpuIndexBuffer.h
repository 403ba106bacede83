#pragma once
// A buffer of 16-bit vertex indices; three per triangle.

#include <cstdint>

#include "runtime/gpu/GpuResource.h"

namespace runtime {

class GpuIndexBuffer : public GpuResource {
public:
    GpuIndexBuffer(GpuContext& context, int numIndices);
    ~GpuIndexBuffer() override;

    int numIndices() const { return numIndices_; }
    // Copies `count` indices from `data` to the buffer starting at startOffset.
    void uploadFromVector(const uint16_t* data, int startOffset, int count);

protected:
    void releaseGl() override;

private:
    friend class GpuContext;  // binds the device object by name
    uint32_t* glName() const { return name(); }
    int numIndices_;
};

}  // namespace runtime
