#pragma once
// The GL calls a GpuContext makes, as plain records and the functions that
// replay them where GL runs (see GpuDevice). GpuContext checks arguments
// and keeps the wanted state; these only touch GL. Private to runtime/gpu.

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/gpu/GlContextState.h"

namespace runtime {

class BitmapData;

namespace glcalls {

// Where a call draws: the context's framebuffer or the window.
struct Target {
    GlContextState* gl;
    bool toWindow;
};

struct DeleteState {
    GlContextState* gl;
    bool device;  // false: the device is gone, only the memory is freed
};

struct Configure {
    GlContextState* gl;
    int width, height, antiAlias;
    bool depthAndStencil;
    int samples;  // answers
    GLenum renderStatus, displayStatus;
};

struct Clear {
    Target target;
    float red, green, blue, alpha, depth;
    GLint stencil;
    GLbitfield bits;
};

struct ReadBack {
    GlContextState* gl;
    bool toWindow;
    BitmapData* bitmap;
};

struct Attribute {
    Target target;
    uint32_t* buffer;  // none: the attribute is switched off
    GLuint index;
    GLint floats;
    GLsizei stride;
    uintptr_t offset;
};

struct Sampler {
    GlContextState* gl;
    int slot;
    GLint wrap, minFilter, magFilter;
};

// A draw with all the state it needs; the constants the program reads
// follow as bytes (vertex registers, then fragment registers).
struct Draw {
    Target target;
    uint32_t* program;
    std::array<uint32_t*, 8> textures;
    bool blend;
    GLenum blendSrc, blendDst;
    GLenum cullFace;  // 0: no culling
    GLint vcLocation, fcLocation;
    GLsizei vcCount, fcCount;
    uint32_t* indices;
    GLsizei count;
    uintptr_t firstByte;
};

struct ErrorQuery {
    GLenum error = GL_NO_ERROR;
};

struct DriverQuery {
    std::string text;
};

void dropCache(const int&);
void makeState(GlContextState* const& gl);
void deleteState(const DeleteState& d);
void configure(Configure& c);
void clearGl(const Clear& c);
void presentGl(GlContextState* const& gl);
void readBack(ReadBack& r);
void setAttribute(const Attribute& a);
void setSampler(const Sampler& s);
void draw(const Draw& d, const uint8_t* constants, size_t size);
void takeError(ErrorQuery& q);
void queryDriver(DriverQuery& q);

}  // namespace glcalls
}  // namespace runtime
