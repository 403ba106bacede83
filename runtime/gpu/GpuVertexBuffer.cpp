#include "runtime/gpu/GpuVertexBuffer.h"

#include <epoxy/gl.h>

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {

GpuVertexBuffer::GpuVertexBuffer(GpuContext& context, int numVertices, int data32PerVertex)
    : GpuResource(context), numVertices_(numVertices), data32PerVertex_(data32PerVertex) {
    glGenBuffers(1, &name_);
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(numVertices) * data32PerVertex * 4, nullptr, GL_STATIC_DRAW);
}

GpuVertexBuffer::~GpuVertexBuffer() { dispose(); }

void GpuVertexBuffer::uploadFromVector(const float* data, int startVertex, int numVertices) {
    requireValid();
    if (startVertex < 0 || numVertices < 0 || startVertex + numVertices > numVertices_) {
        throw RangeError("Vertex upload outside the buffer");
    }
    if (numVertices == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    ++GpuContext::counters().uploads;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(startVertex) * data32PerVertex_ * 4,
                    static_cast<GLsizeiptr>(numVertices) * data32PerVertex_ * 4, data);
}

void GpuVertexBuffer::releaseGl() {
    glDeleteBuffers(1, &name_);
    name_ = 0;
}

}  // namespace runtime
