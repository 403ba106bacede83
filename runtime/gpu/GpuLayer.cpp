// GpuLayer: the four layers, context delivery at frame start, and the
// compositing of presented pictures onto the window.
#include "runtime/gpu/GpuLayer.h"

#include <epoxy/gl.h>

#include <array>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"
#include "runtime/gpu/GpuErrorEvent.h"
#include "runtime/gpu/GpuWindow.h"

namespace runtime {
namespace {

// Draws a layer texture as one quad, premultiplied over what is below.
struct Compositor {
    GLuint program = 0;
    GLuint vao = 0;
    GLint rect = -1;

    // Builds the program on first use and again after it is lost. A failed link leaves program at
    // 0, so compositeGl skips this draw and the next composite tries again.
    bool ready() {
        // A context the browser lost and restored took the program with it: it is made again.
        if (program && glIsProgram(program)) return true;
        // No vertex buffer is needed: vertex IDs 0 to 3 give the corners (0,0), (1,0), (0,1) and
        // (1,1), and mix() stretches them over the rect, whose x, y are left and bottom and z, w
        // right and top.
        const char* vs =
            "#version 300 es\n"
            "uniform vec4 rect;\n"
            "out vec2 uv;\n"
            "void main() {\n"
            "  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
            "  uv = c;\n"
            "  gl_Position = vec4(mix(rect.x, rect.z, c.x), mix(rect.y, rect.w, c.y), 0.0, 1.0);\n"
            "}\n";
        const char* fs =
            "#version 300 es\n"
            "precision mediump float;\n"
            "uniform sampler2D tex;\n"
            "in vec2 uv;\n"
            "out vec4 color;\n"
            "void main() { color = texture(tex, uv); }\n";
        GLuint v = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glCompileShader(v);
        GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(f);
        program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        // The shaders are still attached, so this just marks them; GL frees them along with the
        // program.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
            return false;
        }
        rect = glGetUniformLocation(program, "rect");
        glUseProgram(program);
        // The sampler's unit is stored in the program, so setting it once is enough; it has to
        // match the unit compositeGl binds the texture to.
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glGenVertexArrays(1, &vao);
        return true;
    }
};
Compositor gCompositor;  // where GL runs

struct Composite {
    // displayTexture is read through this pointer at replay, not when the command is recorded.
    GlContextState* gl;
    int width, height;
    float left, bottom, right, top;
};
void compositeGl(const Composite& c) {
    if (!gCompositor.ready()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, c.width, c.height);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The layer's colour is added unscaled and what lies below is weakened by its alpha: at alpha
    // 0.25, 75% of the lower picture remains.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gCompositor.program);
    glUniform4f(gCompositor.rect, c.left, c.bottom, c.right, c.top);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.gl->displayTexture);
    // A sampler object left on unit 0 would override the texture's own filter and wrap settings.
    glBindSampler(0, 0);
    glBindVertexArray(gCompositor.vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The calls above changed bindings, blending and depth state directly, so what is remembered
    // of the GL state no longer holds.
    dropGlStateCache();
}
bool gHooksInstalled = false;
// Frame starts seen; a request is answered at the first frame start after it.
uint64_t gFrameStarts = 0;

}  // namespace

// The first call with a valid index also installs the frame hook and the render passes, so an
// application that never asks for a layer has neither.
GpuLayer& GpuLayer::layer(int index) {
    // Kept for the process's lifetime: render passes and hooks refer to them to the end.
    static std::array<GpuLayer*, COUNT> layers = {new GpuLayer(0), new GpuLayer(1), new GpuLayer(2), new GpuLayer(3)};
    if (index < 0 || index >= COUNT) throw RangeError("GPU layer " + std::to_string(index) + " does not exist");
    if (!gHooksInstalled) installHooks();
    return *layers[static_cast<size_t>(index)];
}

void GpuLayer::installHooks() {
    // Set before anything is registered, because the hooks call layer() themselves and must not
    // install a second set.
    gHooksInstalled = true;
    NativeApp& app = NativeApp::get();
    app.addFrameStartHook([] {
        // Counted before delivery: a request made at count 5 is answered when the count reaches 6,
        // while one made by a listener during that delivery waits for 7.
        ++gFrameStarts;
        GpuContext::invalidateStateCache();
        for (int i = 0; i < COUNT; ++i) layer(i).deliverPending();
    });
    for (int i = 0; i < COUNT; ++i) {
        app.addRenderPass(i, [i] { layer(i).composite(); });
    }
}

// Asking again before the answer just moves the mark; there is still one pending request and one
// answer.
void GpuLayer::requestContext() {
    pending_ = true;
    pendingSince_ = gFrameStarts;
}

void GpuLayer::releaseContext() {
    pending_ = false;
    if (!context_) return;
    // The link back is cut before dispose(), so that the disposal finds no layer to report to and
    // no replacement is requested.
    context_->layer_ = nullptr;
    context_->dispose();
    context_.reset();
}

void GpuLayer::loseAllContexts() {
    for (int i = 0; i < COUNT; ++i) {
        GpuLayer& l = layer(i);
        // The layer link stays in place here, unlike in releaseContext(), so the disposal can
        // reach contextDisposed() and queue a fresh context.
        if (l.context_ && !l.context_->disposed()) l.context_->dispose();
    }
}

void GpuLayer::contextDisposed(GpuContext* context) {
    // A context this layer has already replaced must not trigger another request.
    if (context != context_.get()) return;
    // The disposed context stays visible through context() until its
    // replacement is reported, so nobody holds a dangling pointer meanwhile.
    requestContext();
}

void GpuLayer::deliverPending() {
    NativeApp& app = NativeApp::get();
    if (!pending_ || gFrameStarts <= pendingSince_) return;
    // Cleared before dispatching, so that a request made inside a listener survives. A failure
    // also uses up the request: after the error event, a new requestContext() is needed to try
    // again.
    pending_ = false;
    if (!app.hasWindow() || !GpuContext::deviceAvailable()) {
        GpuErrorEvent error("No GPU context could be made: the window has no OpenGL ES 3 context", 3702);
        dispatchEvent(error);
        return;
    }
    if (!context_ || context_->disposed()) {
        // Others may still share the old context; without its link it can no longer call back into
        // this layer.
        if (context_) context_->layer_ = nullptr;
        context_ = std::make_shared<GpuContext>(this, nextContextId_++);
    }
    Event created(CONTEXT_CREATE);
    dispatchEvent(created);
}

bool GpuLayer::mayDrawToWindow(const GpuContext& context) const {
    NativeApp& app = NativeApp::get();
    // The window has no depth or stencil buffer (runtime/NativeAppWindow.cpp).
    if (&context != context_.get() || !visible_ || x_ != 0 || y_ != 0 || context.samples() != 0 ||
        context.hasDepthAndStencil()) {
        return false;
    }
    // Window and back buffer have to match pixel for pixel, since direct drawing leaves no step
    // that could scale. An 800x600 stage on a 1600x1200 surface fails the next test and is
    // composited instead.
    if (context.backBufferWidth() != app.stageWidth() || context.backBufferHeight() != app.stageHeight()) return false;
    int surfaceWidth = 0, surfaceHeight = 0;
    if (!GpuWindow::surfaceSize(surfaceWidth, surfaceHeight) || surfaceWidth != app.stageWidth() ||
        surfaceHeight != app.stageHeight()) {
        return false;
    }
    // Hidden layers and those whose context is disposed contribute no picture, so they don't stand
    // in the way.
    for (int i = 0; i < COUNT; ++i) {
        const GpuLayer& other = layer(i);
        if (i != index_ && other.visible_ && other.context_ && !other.context_->disposed()) return false;
    }
    return true;
}

void GpuLayer::composite() {
    NativeApp& app = NativeApp::get();
    const int w = app.stageWidth();
    const int h = app.stageHeight();
    GpuContext::invalidateStateCache();
    const bool windowDrawn = GpuContext::windowDrawnThisFrame();
    if (context_ && !context_->disposed() && context_->toWindow_ && context_->targetFrame_ == app.frameNumber()) {
        // Drawn straight into the window: shown as it is once presented, and
        // not at all otherwise.
        if (!context_->presentedToWindowThisFrame() || !visible_) GpuWindow::clear(w, h);
        return;
    }
    // Layer 0's pass clears the window for the layers above, even when layer 0 itself is hidden or
    // empty. The clear is left out once a context has drawn into the window, as it would wipe that
    // picture.
    if (index_ == 0 && !windowDrawn) GpuWindow::clear(w, h);
    if (!visible_ || !context_ || context_->disposed() || !context_->presented_) return;
    // Guards the divisions by w and h below.
    if (w <= 0 || h <= 0) return;
    const double lw = context_->backBufferWidth();
    const double lh = context_->backBufferHeight();
    // Turns stage pixels, with y downwards, into GL's -1 to 1 range, with y upwards. On an 800x600
    // stage, a 400x300 back buffer at (200, 150) gives left -0.5, bottom -0.5, right 0.5 and top
    // 0.5.
    GpuDevice::record<&compositeGl>(Composite{
        context_->glState(), w, h, static_cast<float>(2 * x_ / w - 1), static_cast<float>(1 - 2 * (y_ + lh) / h),
        static_cast<float>(2 * (x_ + lw) / w - 1), static_cast<float>(1 - 2 * y_ / h)});
}

}  // namespace runtime
