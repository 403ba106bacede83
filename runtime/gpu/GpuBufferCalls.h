#pragma once
// The GL calls that vertex and index buffers share, as records for the
// command stream (GpuDevice::record): an upload into part of a buffer
// through a given binding point, and a buffer's deletion.

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

namespace runtime::bufferCalls {

struct Upload {
    uint32_t* name;
    GLenum target;  // the binding point the upload goes through
    GLintptr offset;
};
void upload(const Upload& u, const uint8_t* data, size_t size);

struct Release {
    uint32_t* name;  // freed with the buffer
};
void release(const Release& r);

}  // namespace runtime::bufferCalls
