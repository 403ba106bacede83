#include "runtime/gpu/GpuIndexBuffer.h"

#include <epoxy/gl.h>

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {

// Index data goes through GL_COPY_WRITE_BUFFER so that uploading never
// disturbs the element binding of whatever vertex-array object is bound.
GpuIndexBuffer::GpuIndexBuffer(GpuContext& context, int numIndices) : GpuResource(context), numIndices_(numIndices) {
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(numIndices) * 2, nullptr, GL_STATIC_DRAW);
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
