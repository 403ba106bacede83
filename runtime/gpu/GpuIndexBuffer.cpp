#include "runtime/gpu/GpuIndexBuffer.h"

#include <epoxy/gl.h>

#include "runtime/Error.h"
#include "runtime/gpu/GpuBufferCalls.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {
namespace {

// Index data goes through GL_COPY_WRITE_BUFFER so that uploading never
// disturbs the element binding of whatever vertex-array object is bound.
// The buffer is first bound as an element buffer, on the default
// vertex-array object: WebGL fixes a buffer's kind at its first binding
// and refuses indices from one first bound anywhere else.
struct Make {
    uint32_t* name;
    GLsizeiptr bytes;
};
void make(const Make& m) {
    GLint vertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glBindVertexArray(0);
    glGenBuffers(1, m.name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *m.name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.bytes, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(static_cast<GLuint>(vertexArray));
}

}  // namespace

GpuIndexBuffer::GpuIndexBuffer(GpuContext& context, int numIndices) : GpuResource(context), numIndices_(numIndices) {
    GpuDevice::record<&make>(Make{name(), static_cast<GLsizeiptr>(numIndices) * 2});
}

GpuIndexBuffer::~GpuIndexBuffer() { dispose(); }

void GpuIndexBuffer::uploadFromVector(const uint16_t* data, int startOffset, int count) {
    requireValid();
    if (startOffset < 0 || count < 0 || startOffset + count > numIndices_) {
        throw RangeError("Index upload outside the buffer");
    }
    if (count == 0) return;
    GpuDevice::record<&bufferCalls::upload>(
        bufferCalls::Upload{name(), GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startOffset) * 2}, data,
        static_cast<size_t>(count) * 2);
}

void GpuIndexBuffer::releaseGl() { GpuDevice::record<&bufferCalls::release>(bufferCalls::Release{takeName()}); }

}  // namespace runtime
