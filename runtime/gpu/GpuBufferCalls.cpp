/*
 * Carries out, where GL runs, the recorded partial uploads of vertex and index buffers and the
 * deletion that also frees the heap-held buffer name.
 */
#include "runtime/gpu/GpuBufferCalls.h"

#include "runtime/gpu/GlContextState.h"

namespace runtime::bufferCalls {

void upload(const Upload& u, const uint8_t* data, size_t size) {
    glBindBuffer(u.target, *u.name);
    countGlUpload();
    glBufferSubData(u.target, u.offset, static_cast<GLsizeiptr>(size), data);
}

void release(const Release& r) {
    glDeleteBuffers(1, r.name);
    delete r.name;
}

}  // namespace runtime::bufferCalls
