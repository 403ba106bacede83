/*
 * Turns a pair of GLSL sources into a linked GL program and ties the shader's names to fixed
 * numbers. An upload compiles both stages, binds attribute slots, links, and only then replaces
 * the previous program, so a failed upload leaves the old one usable. Afterwards it looks up the
 * constant arrays and points each sampler at its texture unit.
 */
#include "runtime/gpu/GpuProgram.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {
namespace {

// Returns a shader the caller must delete; on failure the shader is deleted here before the log is
// thrown.
GLuint compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        glDeleteShader(shader);
        throw Error(std::string(kind == GL_VERTEX_SHADER ? "Vertex" : "Fragment") + " program did not compile: " + log);
    }
    return shader;
}

// Location and element count of the uniform array `name` ("vc" or "fc").
void findArray(GLuint program, const char* name, int& location, int& count) {
    // These values remain when the shader does not use the array, since the linker drops unused
    // uniforms.
    location = -1;
    count = 0;
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i) {
        char uniform[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof uniform - 1, nullptr, &size, &type, uniform);
        const size_t n = std::strlen(name);
        // GL reports an array as "vc[0]", so the name must end or be followed by a bracket; "vcx"
        // does not match "vc".
        if (std::strncmp(uniform, name, n) == 0 && (uniform[n] == 0 || uniform[n] == '[')) {
            location = glGetUniformLocation(program, name);
            count = size;
            return;
        }
    }
}

}  // namespace

GpuProgram::GpuProgram(GpuContext& context) : GpuResource(context) {}

GpuProgram::~GpuProgram() { dispose(); }

void GpuProgram::upload(const std::string& vertexSource, const std::string& fragmentSource) {
    requireValid();
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at the next link, so they are bound before it.
    for (int i = 0; i < MAX_ATTRIBUTES; ++i) {
        glBindAttribLocation(program, static_cast<GLuint>(i), ("va" + std::to_string(i)).c_str());
    }
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        glDeleteProgram(program);
        throw Error(std::string("Program did not link: ") + log);
    }
    if (name_) releaseGl();
    name_ = program;
    findArray(program, "vc", vcLocation_, vcCount_);
    findArray(program, "fc", fcLocation_, fcCount_);
    glUseProgram(program);
    for (int i = 0; i < MAX_TEXTURES; ++i) {
        // Sampler fs3 reads texture unit 3; samplers the program does not use have location -1 and
        // are skipped.
        GLint at = glGetUniformLocation(program, ("fs" + std::to_string(i)).c_str());
        if (at >= 0) glUniform1i(at, i);
    }
    glUseProgram(0);
    GpuContext::invalidateStateCache();
}

void GpuProgram::releaseGl() {
    if (name_) glDeleteProgram(name_);
    name_ = 0;
    GpuContext::invalidateStateCache();
}

}  // namespace runtime
