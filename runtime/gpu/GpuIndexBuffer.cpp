#include "runtime/gpu/GpuIndexBuffer.h"

#include <epoxy/gl.h>

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {

// Index data goes through GL_COPY_WRITE_BUFFER so that uploading never
// disturbs the element binding of whatever vertex-array object is bound.
// The buffer is first bound as an element buffer, on the default
// vertex-array object: WebGL fixes a buffer's kind at its first binding
// and refuses indices from one first bound anywhere else.
GpuIndexBuffer::GpuIndexBuffer(GpuContext& context, int numIndices) : GpuResource(context), numIndices_(numIndices) {
    GLint vertexArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glBindVertexArray(0);
    glGenBuffers(1, &name_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(numIndices) * 2, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(static_cast<GLuint>(vertexArray));
}

GpuIndexBuffer::~GpuIndexBuffer() { dispose(); }

void GpuIndexBuffer::uploadFromVector(const uint16_t* data, int startOffset, int count) {
    requireValid();
    if (startOffset < 0 || count < 0 || startOffset + count > numIndices_) {
        throw RangeError("Index upload outside the buffer");
    }
    if (count == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    ++GpuContext::counters().uploads;
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(startOffset) * 2, static_cast<GLsizeiptr>(count) * 2,
                    data);
}

void GpuIndexBuffer::releaseGl() {
    glDeleteBuffers(1, &name_);
    name_ = 0;
}

}  // namespace runtime
