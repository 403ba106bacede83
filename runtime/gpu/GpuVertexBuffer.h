#pragma once
// A vertex buffer: numVertices vertices of data32PerVertex floats each.

#include <cstdint>

#include "runtime/gpu/GpuResource.h"

namespace runtime {

class GpuVertexBuffer : public GpuResource {
public:
    static constexpr int MAX_FLOATS_PER_VERTEX = 64;

    GpuVertexBuffer(GpuContext& context, int numVertices, int data32PerVertex);
    ~GpuVertexBuffer() override;

    int numVertices() const { return numVertices_; }
    int data32PerVertex() const { return data32PerVertex_; }
    // Copies numVertices vertices from `data` to the buffer starting at startVertex.
    void uploadFromVector(const float* data, int startVertex, int numVertices);

protected:
    void releaseGl() override;

private:
    friend class GpuContext;  // binds the device object by name
    uint32_t* glName() const { return name(); }
    int numVertices_;
    int data32PerVertex_;
};

}  // namespace runtime
