/*
 * Allocates a fixed-size GL vertex buffer, then fills ranges of it through calls recorded to run
 * where GL runs. Creation, upload and release share the buffer's name by pointer, so they must run
 * in the order recorded.
 */
#include "runtime/gpu/GpuVertexBuffer.h"

#include <epoxy/gl.h>

#include "runtime/Error.h"
#include "runtime/gpu/GpuBufferCalls.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {
namespace {

struct Make {
    uint32_t* name;
    GLsizeiptr bytes;
};
void make(const Make& m) {
    glGenBuffers(1, m.name);
    glBindBuffer(GL_ARRAY_BUFFER, *m.name);
    // Reserves storage without data; the contents are undefined until uploaded.
    glBufferData(GL_ARRAY_BUFFER, m.bytes, nullptr, GL_STATIC_DRAW);
}

}  // namespace

GpuVertexBuffer::GpuVertexBuffer(GpuContext& context, int numVertices, int data32PerVertex)
    : GpuResource(context), numVertices_(numVertices), data32PerVertex_(data32PerVertex) {
    // Widened before multiplying, so the byte count isn't computed in int.
    GpuDevice::record<&make>(Make{name(), static_cast<GLsizeiptr>(numVertices) * data32PerVertex * 4});
}

GpuVertexBuffer::~GpuVertexBuffer() { dispose(); }

void GpuVertexBuffer::uploadFromVector(const float* data, int startVertex, int numVertices) {
    requireValid();
    if (startVertex < 0 || numVertices < 0 || startVertex + numVertices > numVertices_) {
        throw RangeError("Vertex upload outside the buffer");
    }
    if (numVertices == 0) return;
    // Offset and length are in bytes: with 5 floats per vertex, 3 vertices from vertex 10 go to
    // offset 200 and take 60 bytes.
    GpuDevice::record<&bufferCalls::upload>(
        bufferCalls::Upload{name(), GL_ARRAY_BUFFER, static_cast<GLintptr>(startVertex) * data32PerVertex_ * 4}, data,
        static_cast<size_t>(numVertices) * data32PerVertex_ * 4);
}

void GpuVertexBuffer::releaseGl() { GpuDevice::record<&bufferCalls::release>(bufferCalls::Release{takeName()}); }

}  // namespace runtime
