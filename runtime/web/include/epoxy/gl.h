#pragma once
// In the browser the GL entry points are WebGL 2's (OpenGL ES 3.0), linked
// directly; this header stands where the desktop's GL loader is included,
// so the GPU code is the same source on both backends.
//
// WebGL 2 has no texture swizzle. The GPU code stores B, G, R, A bytes and
// swizzles red and blue on read; here such a texture gets its bytes swapped
// once at upload instead (runtime/web/gpu/WebGlSwizzle.cpp), so shaders read
// the same colours.
#include <GLES3/gl3.h>

namespace runtime::webgl {
void texParameteri(GLenum target, GLenum name, GLint value);
void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels);
void deleteTextures(GLsizei count, const GLuint* textures);
}  // namespace runtime::webgl

#define glTexParameteri runtime::webgl::texParameteri
#define glTexImage2D runtime::webgl::texImage2D
#define glDeleteTextures runtime::webgl::deleteTextures
