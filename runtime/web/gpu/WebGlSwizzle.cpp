// Texture swizzles for WebGL 2, which lacks them: a texture asked to swap
// red and blue has its bytes swapped as they are uploaded (see epoxy/gl.h
// of the web backend). The scratch buffer is kept, so repeated uploads of
// one size allocate nothing.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#undef glTexParameteri
#undef glTexImage2D
#undef glDeleteTextures

namespace runtime::webgl {
namespace {

std::unordered_set<GLuint>& swapped() {
    static std::unordered_set<GLuint> textures;
    return textures;
}

GLuint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

}  // namespace

void texParameteri(GLenum target, GLenum name, GLint value) {
    if (name == GL_TEXTURE_SWIZZLE_R || name == GL_TEXTURE_SWIZZLE_B) {
        // Only the red-blue exchange is asked for; the other swizzles are the identity.
        if (target == GL_TEXTURE_2D && (value == GL_BLUE || value == GL_RED)) swapped().insert(boundTexture());
        return;
    }
    glTexParameteri(target, name, value);
}

void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels) {
    if (!pixels || format != GL_RGBA || type != GL_UNSIGNED_BYTE || swapped().count(boundTexture()) == 0) {
        glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
        return;
    }
    static std::vector<uint8_t> scratch;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    scratch.resize(bytes);
    const auto* in = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < bytes; i += 4) {
        scratch[i] = in[i + 2];
        scratch[i + 1] = in[i + 1];
        scratch[i + 2] = in[i];
        scratch[i + 3] = in[i + 3];
    }
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, scratch.data());
}

void deleteTextures(GLsizei count, const GLuint* textures) {
    for (GLsizei i = 0; i < count; ++i) swapped().erase(textures[i]);
    glDeleteTextures(count, textures);
}

}  // namespace runtime::webgl
