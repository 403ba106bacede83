/*
 * Builds a GL program from vertex and fragment source and keeps where its constant arrays sit.
 * upload() sends a Build record through GpuDevice::call, which waits, so the record can point at
 * the caller's strings and bring back error text and locations. Those reach the members once the
 * build has succeeded. Deletion is recorded without waiting.
 */
#include "runtime/gpu/GpuProgram.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>

#include "runtime/Error.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {
namespace {

// Errors come back as text: the build may run on the render thread, and
// the caller raises them.
GLuint compile(GLenum kind, const std::string& source, std::string& error) {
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
        error = std::string(kind == GL_VERTEX_SHADER ? "Vertex" : "Fragment") + " program did not compile: " + log;
        return 0;
    }
    return shader;
}

// Location and element count of the uniform array `name` ("vc" or "fc").
void findArray(GLuint program, const char* name, int& location, int& count) {
    // These values stand when the program has no such active array.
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
        // GL may report an array as "vc[0]", so the name must end or continue with a bracket;
        // "vcScale" does not match "vc".
        if (std::strncmp(uniform, name, n) == 0 && (uniform[n] == 0 || uniform[n] == '[')) {
            location = glGetUniformLocation(program, name);
            count = size;
            return;
        }
    }
}

struct Build {
    uint32_t* name;
    const std::string* vertexSource;
    const std::string* fragmentSource;
    std::string error;
    int vcLocation = -1, vcCount = 0, fcLocation = -1, fcCount = 0;
};

void build(Build& b) {
    GLuint vs = compile(GL_VERTEX_SHADER, *b.vertexSource, b.error);
    if (!vs) return;
    GLuint fs = compile(GL_FRAGMENT_SHADER, *b.fragmentSource, b.error);
    if (!fs) {
        glDeleteShader(vs);
        return;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at linking, so they are bound first: va3 gets location 3.
    for (int i = 0; i < GpuProgram::MAX_ATTRIBUTES; ++i) {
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
        b.error = std::string("Program did not link: ") + log;
        return;
    }
    // The old program goes once its successor has linked, so a failed upload leaves it usable.
    if (*b.name) glDeleteProgram(*b.name);
    *b.name = program;
    findArray(program, "vc", b.vcLocation, b.vcCount);
    findArray(program, "fc", b.fcLocation, b.fcCount);
    glUseProgram(program);
    // Sampler fs2 reads texture unit 2; samplers the program doesn't use have location -1 and are
    // skipped. glUniform1i acts on the program in use, hence the glUseProgram around the loop.
    for (int i = 0; i < GpuProgram::MAX_TEXTURES; ++i) {
        GLint at = glGetUniformLocation(program, ("fs" + std::to_string(i)).c_str());
        if (at >= 0) glUniform1i(at, i);
    }
    glUseProgram(0);
    dropGlStateCache();
}

struct Release {
    uint32_t* name;
};
// Frees the name's memory at replay, because commands recorded earlier still read the program
// through the same pointer.
void release(const Release& r) {
    if (*r.name) glDeleteProgram(*r.name);
    delete r.name;
    dropGlStateCache();
}

}  // namespace

GpuProgram::GpuProgram(GpuContext& context) : GpuResource(context) {}

GpuProgram::~GpuProgram() { dispose(); }

void GpuProgram::upload(const std::string& vertexSource, const std::string& fragmentSource) {
    requireValid();
    Build b{name(), &vertexSource, &fragmentSource, {}};
    GpuDevice::call<&build>(b);
    // Thrown before the members change, so they keep describing the previous program.
    if (!b.error.empty()) throw Error(b.error);
    linked_ = true;
    vcLocation_ = b.vcLocation;
    vcCount_ = b.vcCount;
    fcLocation_ = b.fcLocation;
    fcCount_ = b.fcCount;
}

void GpuProgram::releaseGl() {
    linked_ = false;
    GpuDevice::record<&release>(Release{takeName()});
}

}  // namespace runtime
