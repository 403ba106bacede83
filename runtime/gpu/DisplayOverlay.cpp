#include "runtime/gpu/DisplayOverlay.h"

#include <epoxy/gl.h>

#include <string>

#include "runtime/DebugOutput.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {

// The overlay's GL objects, where GL runs.
struct DisplayOverlayGl {
    GLuint program = 0, vao = 0, vbo = 0, texture = 0;
    int texWidth = 0, texHeight = 0;
    bool failed = false;
};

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

bool init(DisplayOverlayGl& o) {
    // A context the browser lost and restored took the objects with it: they are made again.
    if (o.program && glIsProgram(o.program)) return true;
    if (o.failed) return false;
    o.texWidth = o.texHeight = 0;
    GLuint vs = compile(GL_VERTEX_SHADER, VERTEX), fs = compile(GL_FRAGMENT_SHADER, FRAGMENT);
    if (!vs || !fs) {
        o.failed = true;
        return false;
    }
    o.program = glCreateProgram();
    glAttachShader(o.program, vs);
    glAttachShader(o.program, fs);
    glBindAttribLocation(o.program, 0, "position");
    glLinkProgram(o.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(o.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        DebugOutput::write("Display overlay program failed to link");
        glDeleteProgram(o.program);
        o.program = 0;
        o.failed = true;
        return false;
    }
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &o.vao);
    glBindVertexArray(o.vao);
    glGenBuffers(1, &o.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, o.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glGenTextures(1, &o.texture);
    glBindTexture(GL_TEXTURE_2D, o.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUseProgram(o.program);
    glUniform1i(glGetUniformLocation(o.program, "frame"), 0);
    glUseProgram(0);
    return true;
}

struct Upload {
    DisplayOverlayGl* gl;
    int width, height;
};
void uploadGl(const Upload& u, const uint8_t* pixels, size_t) {
    DisplayOverlayGl& o = *u.gl;
    if (!init(o)) return;
    glBindTexture(GL_TEXTURE_2D, o.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (u.width != o.texWidth || u.height != o.texHeight) {
        o.texWidth = u.width;
        o.texHeight = u.height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, o.texWidth, o.texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, o.texWidth, o.texHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
}

struct Draw {
    DisplayOverlayGl* gl;
    int width, height;
};
void drawGl(const Draw& d) {
    const DisplayOverlayGl& o = *d.gl;
    if (!o.program || !o.texture || !glIsProgram(o.program)) return;  // none yet, or lost with a context
    GLboolean blend = glIsEnabled(GL_BLEND);
    glViewport(0, 0, d.width, d.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(o.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, o.texture);
    glBindSampler(0, 0);  // the texture's own nearest filtering, not a GPU context's sampler
    glBindVertexArray(o.vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    if (!blend) glDisable(GL_BLEND);
    // The GPU contexts' cache of bound state no longer holds.
    dropGlStateCache();
}

struct Holds {
    const DisplayOverlayGl* gl;
    bool holds = false;
};
void holdsGl(Holds& h) { h.holds = h.gl->program && glIsProgram(h.gl->program); }

void forget(DisplayOverlayGl* const& gl) { delete gl; }

}  // namespace

DisplayOverlay::DisplayOverlay() : gl_(new DisplayOverlayGl) {}

// GL objects belong to the window's context and go with it; the overlay
// lives as long as the app, so it frees nothing of GL itself.
DisplayOverlay::~DisplayOverlay() { GpuDevice::record<&forget>(gl_); }

bool DisplayOverlay::upload(const BitmapData& frame) {
    if (frame.width() == 0 || frame.height() == 0) return false;
    GpuDevice::record<&uploadGl>(Upload{gl_, frame.width(), frame.height()}, frame.pixels(),
                                 static_cast<size_t>(frame.width()) * frame.height() * 4);
    uploaded_ = true;
    return true;
}

bool DisplayOverlay::holdsPicture() const {
    // Only a browser takes a context's objects away, and it has no render
    // thread: with one, a picture uploaded once stays.
    if (GpuDevice::threaded()) return uploaded_;
    Holds h{gl_};
    GpuDevice::call<&holdsGl>(h);
    return h.holds;
}

void DisplayOverlay::draw(int width, int height) { GpuDevice::record<&drawGl>(Draw{gl_, width, height}); }

}  // namespace runtime
