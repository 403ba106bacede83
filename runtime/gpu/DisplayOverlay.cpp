#include "runtime/gpu/DisplayOverlay.h"

#include <epoxy/gl.h>

#include <string>

#include "runtime/DebugOutput.h"
#include "runtime/gpu/GpuContext.h"

namespace runtime {

namespace {

const char* VERTEX = R"(#version 300 es
in vec2 position;
out vec2 uv;
void main() {
    uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);  // row 0 of the frame is the top
    gl_Position = vec4(position, 0.0, 1.0);
})";

// The texture holds cairo's B, G, R, A bytes uploaded as RGBA: swap back here.
const char* FRAGMENT = R"(#version 300 es
precision mediump float;
uniform sampler2D frame;
in vec2 uv;
out vec4 color;
void main() { color = texture(frame, uv).bgra; })";

GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        DebugOutput::write(std::string("Display overlay shader failed: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// GL objects belong to the window's context and go with it; the overlay
// lives as long as the app, so it frees nothing itself.
DisplayOverlay::~DisplayOverlay() = default;

bool DisplayOverlay::init() {
    // A context the browser lost and restored took the objects with it: they are made again.
    if (program_ && glIsProgram(program_)) return true;
    if (failed_) return false;
    texWidth_ = texHeight_ = 0;
    GLuint vs = compile(GL_VERTEX_SHADER, VERTEX), fs = compile(GL_FRAGMENT_SHADER, FRAGMENT);
    if (!vs || !fs) {
        failed_ = true;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glBindAttribLocation(program_, 0, "position");
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        DebugOutput::write("Display overlay program failed to link");
        glDeleteProgram(program_);
        program_ = 0;
        failed_ = true;
        return false;
    }
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "frame"), 0);
    glUseProgram(0);
    return true;
}

bool DisplayOverlay::upload(const BitmapData& frame) {
    if (!init() || frame.width() == 0 || frame.height() == 0) return false;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (frame.width() != texWidth_ || frame.height() != texHeight_) {
        texWidth_ = frame.width();
        texHeight_ = frame.height();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texWidth_, texHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texWidth_, texHeight_, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels());
    }
    return true;
}

bool DisplayOverlay::holdsPicture() const { return program_ && glIsProgram(program_); }

void DisplayOverlay::draw(int width, int height) {
    if (!program_ || !texture_ || !glIsProgram(program_)) return;  // none yet, or lost with a context
    GLboolean blend = glIsEnabled(GL_BLEND);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindSampler(0, 0);  // the texture's own nearest filtering, not a GPU context's sampler
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    if (!blend) glDisable(GL_BLEND);
    // The GPU contexts' cache of bound state no longer holds.
    GpuContext::invalidateStateCache();
}

}  // namespace runtime
