// GpuContext: back buffer, resource list, draw state and draws.
//   - the GL state cache shared by all contexts (one GL context underneath)
//   - the calls made where GL runs (see GpuDevice): each takes plain values
//   - lifetime: creation, dispose, resource registration
//   - back buffer: configure, clear, present, read back
//   - draw state and drawTriangles
// The public calls check their arguments and keep the wanted state on the
// calling thread; what reaches GL is recorded, so GL state below is only
// touched where GL runs.
#include "runtime/gpu/GpuContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuDevice.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/gpu/GpuProgram.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
namespace {

// What is bound in the one GL context, so that draws skip redundant calls.
// Anything may have changed GL behind our back between frames (the display
// list, the compositor), so the cache is dropped at each frame start.
struct GlCache {
    bool valid = false;
    const GlContextState* current = nullptr;
    bool currentToWindow = false;
    GLuint program = ~0u;
    int blend = -1;
    GLenum blendSrc = 0, blendDst = 0;
    int cull = -1;
    GLenum cullFace = 0;
    std::array<GLuint, 8> textures{};
    std::array<GLuint, 8> samplers{};
    std::array<bool, 8> slotKnown{};
};
GlCache gCache;
// The frame in which some context drew straight into the window.
uint64_t gWindowDrawnFrame = ~0ull;

// Counted where GL runs, read on the main thread.
std::atomic<uint64_t> gDraws{0}, gStateCalls{0}, gUploads{0};

uint64_t currentFrame() { return NativeApp::get().frameNumber(); }

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::ZERO: return GL_ZERO;
        case BlendFactor::ONE: return GL_ONE;
        case BlendFactor::SOURCE_ALPHA: return GL_SRC_ALPHA;
        case BlendFactor::ONE_MINUS_SOURCE_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::SOURCE_COLOR: return GL_SRC_COLOR;
        case BlendFactor::ONE_MINUS_SOURCE_COLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DESTINATION_ALPHA: return GL_DST_ALPHA;
        case BlendFactor::ONE_MINUS_DESTINATION_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DESTINATION_COLOR: return GL_DST_COLOR;
        case BlendFactor::ONE_MINUS_DESTINATION_COLOR: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

std::string hex(GLenum e) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", e);
    return text;
}

// ---- calls made where GL runs ---------------------------------------------

void dropCache(const int&) { dropGlStateCache(); }

// Where a call draws: the context's framebuffer or the window.
struct Target {
    GlContextState* gl;
    bool toWindow;
};

void bindTarget(const Target& t) {
    if (!gCache.valid) {
        gCache = GlCache{};
        gCache.valid = true;
        glFrontFace(GL_CW);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        countGlStateCalls(5);
    }
    if (gCache.current != t.gl || gCache.currentToWindow != t.toWindow) {
        countGlStateCalls(3);
        glBindFramebuffer(GL_FRAMEBUFFER, t.toWindow ? 0 : t.gl->renderFbo);
        glViewport(0, 0, t.gl->width, t.gl->height);
        glBindVertexArray(t.gl->vao);
        gCache.current = t.gl;
        gCache.currentToWindow = t.toWindow;
    }
}

void makeState(GlContextState* const& gl) {
    glGenVertexArrays(1, &gl->vao);
    glGenSamplers(static_cast<GLsizei>(gl->samplers.size()), gl->samplers.data());
    for (GLuint s : gl->samplers) {
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

void deleteBackBuffer(GlContextState& gl) {
    // Framebuffers go before the pictures attached to them.
    GLuint fbos[] = {gl.renderFbo, gl.spareFbo, gl.displayFbo, gl.resolveFbo};
    GLuint rbs[] = {gl.colorRb, gl.depthRb, gl.resolveRb};
    GLuint textures[] = {gl.displayTexture, gl.backTexture};
    glDeleteFramebuffers(4, fbos);
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(2, textures);
    gl.renderFbo = gl.spareFbo = gl.displayFbo = gl.resolveFbo = 0;
    gl.colorRb = gl.depthRb = gl.resolveRb = gl.displayTexture = gl.backTexture = 0;
}

struct DeleteState {
    GlContextState* gl;
    bool device;  // false: the device is gone, only the memory is freed
};
void deleteState(const DeleteState& d) {
    if (d.device) {
        deleteBackBuffer(*d.gl);
        glDeleteVertexArrays(1, &d.gl->vao);
        glDeleteSamplers(static_cast<GLsizei>(d.gl->samplers.size()), d.gl->samplers.data());
    }
    if (gCache.current == d.gl) gCache.current = nullptr;
    dropGlStateCache();
    delete d.gl;
}

GLuint makeColorTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A framebuffer with a colour texture or renderbuffer and an optional
// depth-stencil renderbuffer; `status` is its completeness.
GLuint makeFramebuffer(GLuint texture, GLuint colorRb, GLuint depthRb, GLenum& status) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (colorRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    if (depthRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    return fbo;
}

struct Configure {
    GlContextState* gl;
    int width, height, antiAlias;
    bool depthAndStencil;
    int samples;  // answers
    GLenum renderStatus, displayStatus;
};
void configure(Configure& c) {
    GlContextState& gl = *c.gl;
    deleteBackBuffer(gl);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    c.samples = c.antiAlias > 1 ? std::min(c.antiAlias, static_cast<int>(maxSamples)) : 0;
    gl.width = c.width;
    gl.height = c.height;
    gl.samples = c.samples;
    if (c.depthAndStencil) {
        glGenRenderbuffers(1, &gl.depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.depthRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, c.samples, GL_DEPTH24_STENCIL8, c.width, c.height);
    }
    gl.displayTexture = makeColorTexture(c.width, c.height);
    c.renderStatus = c.displayStatus = GL_FRAMEBUFFER_COMPLETE;
    if (c.samples == 0) {
        // Two framebuffers, each with its own picture, trade places at each
        // present: nothing is copied and no attachment changes per frame.
        gl.backTexture = makeColorTexture(c.width, c.height);
        gl.renderFbo = makeFramebuffer(gl.backTexture, 0, gl.depthRb, c.renderStatus);
        gl.spareFbo = makeFramebuffer(gl.displayTexture, 0, gl.depthRb, c.displayStatus);
    } else {
        // A multisampled picture is resolved into the display texture at present.
        glGenRenderbuffers(1, &gl.colorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.colorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, c.samples, GL_RGBA8, c.width, c.height);
        gl.renderFbo = makeFramebuffer(0, gl.colorRb, gl.depthRb, c.renderStatus);
        gl.displayFbo = makeFramebuffer(gl.displayTexture, 0, 0, c.displayStatus);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    dropGlStateCache();
    if (c.renderStatus != GL_FRAMEBUFFER_COMPLETE || c.displayStatus != GL_FRAMEBUFFER_COMPLETE) deleteBackBuffer(gl);
}

struct Clear {
    Target target;
    float red, green, blue, alpha, depth;
    GLint stencil;
    GLbitfield bits;
};
void clearGl(const Clear& c) {
    bindTarget(c.target);
    if (c.bits & GL_COLOR_BUFFER_BIT) glClearColor(c.red, c.green, c.blue, c.alpha);
    if (c.bits & GL_DEPTH_BUFFER_BIT) {
        glDepthMask(GL_TRUE);
        glClearDepthf(c.depth);
    }
    if (c.bits & GL_STENCIL_BUFFER_BIT) {
        glStencilMask(0xFF);
        glClearStencil(c.stencil);
    }
    glClear(c.bits);
    countGlStateCalls(2);
}

void presentGl(GlContextState* const& glp) {
    GlContextState& gl = *glp;
    if (gl.samples == 0) {
        // The drawn picture becomes the shown one and the next frame is drawn
        // into the other: no copy, and no wait for the drawing to finish (a
        // copy makes a software driver finish the frame first). The back
        // buffer then holds an older picture; every frame clears it first.
        std::swap(gl.displayTexture, gl.backTexture);
        std::swap(gl.renderFbo, gl.spareFbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.displayFbo);
        glBlitFramebuffer(0, 0, gl.width, gl.height, 0, 0, gl.width, gl.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gCache.current = nullptr;
}

struct ReadBack {
    GlContextState* gl;
    bool toWindow;
    BitmapData* bitmap;
};
void readBack(ReadBack& r) {
    GlContextState& gl = *r.gl;
    const int width = gl.width, height = gl.height;
    GLuint source = r.toWindow ? 0 : gl.renderFbo;
    if (gl.samples > 0) {
        if (!gl.resolveFbo) {
            glGenFramebuffers(1, &gl.resolveFbo);
            glGenRenderbuffers(1, &gl.resolveRb);
            glBindRenderbuffer(GL_RENDERBUFFER, gl.resolveRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, gl.resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.resolveRb);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.resolveFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = gl.resolveFbo;
    }
    gl.readback.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl.readback.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gCache.current = nullptr;

    BitmapData& bitmap = *r.bitmap;
    const int w = std::min(width, bitmap.width());
    const int h = std::min(height, bitmap.height());
    const uint32_t forceAlpha = bitmap.transparent() ? 0 : 0xFF000000u;
    uint32_t* out = bitmap.pixels();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = gl.readback.data() + static_cast<size_t>(height - 1 - y) * width * 4;
        uint32_t* dst = out + static_cast<size_t>(y) * bitmap.width();
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            dst[x] = (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) | forceAlpha;
        }
    }
}

struct Attribute {
    Target target;
    uint32_t* buffer;  // none: the attribute is switched off
    GLuint index;
    GLint floats;
    GLsizei stride;
    uintptr_t offset;
};
void setAttribute(const Attribute& a) {
    bindTarget(a.target);
    if (!a.buffer) {
        glDisableVertexAttribArray(a.index);
        countGlStateCalls(1);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, *a.buffer);
    glVertexAttribPointer(a.index, a.floats, GL_FLOAT, GL_FALSE, a.stride, reinterpret_cast<const void*>(a.offset));
    glEnableVertexAttribArray(a.index);
    countGlStateCalls(3);
}

struct Sampler {
    GlContextState* gl;
    int slot;
    GLint wrap, minFilter, magFilter;
};
void setSampler(const Sampler& s) {
    const GLuint sampler = s.gl->samplers[static_cast<size_t>(s.slot)];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, s.wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, s.wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s.minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.magFilter);
    countGlStateCalls(4);
}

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
void applyDrawState(const Draw& d) {
    const GLuint program = *d.program;
    if (gCache.program != program) {
        glUseProgram(program);
        gCache.program = program;
        countGlStateCalls(1);
    }
    const int blend = d.blend ? 1 : 0;
    if (gCache.blend != blend) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        gCache.blend = blend;
        countGlStateCalls(1);
    }
    if (d.blend && (gCache.blendSrc != d.blendSrc || gCache.blendDst != d.blendDst)) {
        glBlendFunc(d.blendSrc, d.blendDst);
        gCache.blendSrc = d.blendSrc;
        gCache.blendDst = d.blendDst;
        countGlStateCalls(1);
    }
    const int cull = d.cullFace ? 1 : 0;
    if (gCache.cull != cull) {
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        gCache.cull = cull;
        countGlStateCalls(1);
    }
    if (cull && gCache.cullFace != d.cullFace) {
        glCullFace(d.cullFace);
        gCache.cullFace = d.cullFace;
        countGlStateCalls(1);
    }
    const std::array<GLuint, 8>& samplers = d.target.gl->samplers;
    for (size_t i = 0; i < d.textures.size(); ++i) {
        const GLuint tex = d.textures[i] ? *d.textures[i] : 0;
        if (gCache.slotKnown[i] && gCache.textures[i] == tex && gCache.samplers[i] == samplers[i]) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(static_cast<GLuint>(i), samplers[i]);
        gCache.textures[i] = tex;
        gCache.samplers[i] = samplers[i];
        gCache.slotKnown[i] = true;
        countGlStateCalls(3);
    }
}
void draw(const Draw& d, const uint8_t* constants, size_t) {
    bindTarget(d.target);
    applyDrawState(d);
    const float* registers = reinterpret_cast<const float*>(constants);
    if (d.vcCount > 0) glUniform4fv(d.vcLocation, d.vcCount, registers);
    if (d.fcCount > 0) glUniform4fv(d.fcLocation, d.fcCount, registers + d.vcCount * 4);
    countGlStateCalls(1 + (d.vcCount > 0) + (d.fcCount > 0));
    gDraws.fetch_add(1, std::memory_order_relaxed);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *d.indices);
    glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(d.firstByte));
}

struct ErrorQuery {
    GLenum error = GL_NO_ERROR;
};
void takeError(ErrorQuery& q) {
    q.error = glGetError();
    if (q.error != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

struct DriverQuery {
    std::string text;
};
void queryDriver(DriverQuery& q) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    q.text = std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
}

}  // namespace

void dropGlStateCache() {
    gCache.valid = false;
    gCache.current = nullptr;
}

void countGlStateCalls(unsigned n) { gStateCalls.fetch_add(n, std::memory_order_relaxed); }
void countGlUpload() { gUploads.fetch_add(1, std::memory_order_relaxed); }

GpuContext::Counters GpuContext::counters() {
    return {gDraws.load(std::memory_order_relaxed), gStateCalls.load(std::memory_order_relaxed),
            gUploads.load(std::memory_order_relaxed)};
}

void GpuContext::resetCounters() {
    gDraws = 0;
    gStateCalls = 0;
    gUploads = 0;
}

void GpuContext::invalidateStateCache() { GpuDevice::record<&dropCache>(0); }

// ---- lifetime ---------------------------------------------------------------

GpuContext::GpuContext(GpuLayer* layer, int id) : layer_(layer), id_(id), gl_(new GlContextState) {
    GpuDevice::record<&makeState>(gl_);
    samplerSettings_.fill({GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR});
    resources_.reserve(64);
}

GpuContext::~GpuContext() {
    layer_ = nullptr;  // a context going away with its owner reports nothing
    dispose();
}

std::string GpuContext::driverInfo() const {
    DriverQuery q;
    GpuDevice::call<&queryDriver>(q);
    return q.text;
}

void GpuContext::dispose() {
    if (disposed_) return;
    disposed_ = true;
    const bool gl = deviceAvailable();
    for (GpuResource* r : resources_) {
        if (gl) r->releaseGl();
        r->context_ = nullptr;
    }
    resources_.clear();
    program_ = nullptr;
    textures_.fill(nullptr);
    configured_ = presented_ = false;
    targetFrame_ = presentedFrame_ = ~0ull;
    GlContextState* state = gl_;
    gl_ = nullptr;
    if (gl) GpuDevice::record<&deleteState>(DeleteState{state, true});
    else deleteState(DeleteState{state, false});
    if (layer_) layer_->contextDisposed(this);
}

void GpuContext::registerResource(GpuResource* resource) {
    resource->slot_ = resources_.size();
    resources_.push_back(resource);
}

void GpuContext::unregisterResource(GpuResource* resource) {
    const size_t slot = resource->slot_;
    if (slot < resources_.size() && resources_[slot] == resource) {
        resources_[slot] = resources_.back();
        resources_[slot]->slot_ = slot;
        resources_.pop_back();
    }
    if (program_ && static_cast<GpuResource*>(program_) == resource) program_ = nullptr;
    for (auto& t : textures_) {
        if (t && static_cast<GpuResource*>(t) == resource) t = nullptr;
    }
}

void GpuContext::requireUsable(const char* operation) const {
    if (disposed_) throw Error(std::string("GPU context was disposed; cannot ") + operation);
}

void GpuContext::requireBackBuffer(const char* operation) const {
    requireUsable(operation);
    if (!configured_) throw Error(std::string("Back buffer not configured; cannot ") + operation);
}

// With a render thread this waits for every call before: error checking
// may be slow, but it names the call that failed.
void GpuContext::check(const char* operation) const {
    if (!errorChecking_) return;
    ErrorQuery q;
    GpuDevice::call<&takeError>(q);
    if (q.error != GL_NO_ERROR) throw Error(std::string("GPU error ") + hex(q.error) + " in " + operation);
}

// ---- back buffer ------------------------------------------------------------

void GpuContext::configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil) {
    requireUsable("configure the back buffer");
    if (width < 1 || height < 1 || width > MAX_BACK_BUFFER || height > MAX_BACK_BUFFER) {
        throw ArgumentError("Back buffer size must be 1 to " + std::to_string(MAX_BACK_BUFFER) +
                            " pixels a side, got " + std::to_string(width) + "x" + std::to_string(height));
    }
    configured_ = presented_ = false;
    targetFrame_ = presentedFrame_ = ~0ull;
    Configure c{gl_, width, height, antiAlias, depthAndStencil, 0, 0, 0};
    GpuDevice::call<&configure>(c);
    width_ = width;
    height_ = height;
    samples_ = c.samples;
    depthAndStencil_ = depthAndStencil;
    if (c.renderStatus != GL_FRAMEBUFFER_COMPLETE || c.displayStatus != GL_FRAMEBUFFER_COMPLETE) {
        throw Error("Back buffer could not be made (framebuffer status " + hex(c.renderStatus) + ")");
    }
    configured_ = true;
    check("configureBackBuffer");
}

void GpuContext::chooseTarget() {
    const uint64_t frame = currentFrame();
    if (targetFrame_ == frame) return;
    targetFrame_ = frame;
    toWindow_ = presentsEveryFrame_ && layer_ && layer_->mayDrawToWindow(*this);
    if (toWindow_) gWindowDrawnFrame = frame;
}

bool GpuContext::drawsToWindow() {
    if (disposed_ || !configured_) return false;
    chooseTarget();
    return toWindow_;
}

bool GpuContext::windowDrawnThisFrame() { return gWindowDrawnFrame == currentFrame(); }

bool GpuContext::presentedToWindowThisFrame() const { return presentedFrame_ == currentFrame(); }

void GpuContext::clear(double red, double green, double blue, double alpha, double depth, unsigned stencil,
                       unsigned mask) {
    requireBackBuffer("clear");
    chooseTarget();
    GLbitfield bits = 0;
    if (mask & CLEAR_COLOR) bits |= GL_COLOR_BUFFER_BIT;
    if (depthAndStencil_ && (mask & CLEAR_DEPTH)) bits |= GL_DEPTH_BUFFER_BIT;
    if (depthAndStencil_ && (mask & CLEAR_STENCIL)) bits |= GL_STENCIL_BUFFER_BIT;
    GpuDevice::record<&clearGl>(Clear{{gl_, toWindow_},
                                      static_cast<float>(red),
                                      static_cast<float>(green),
                                      static_cast<float>(blue),
                                      static_cast<float>(alpha),
                                      static_cast<float>(depth),
                                      static_cast<GLint>(stencil),
                                      bits});
    check("clear");
}

void GpuContext::present() {
    requireBackBuffer("present");
    chooseTarget();
    if (toWindow_) {
        // The window's back buffer is the picture; the layer's own picture
        // no longer is the latest.
        presentedFrame_ = targetFrame_;
        presented_ = false;
        check("present");
        return;
    }
    GpuDevice::record<&presentGl>(gl_);
    presented_ = true;
    check("present");
}

void GpuContext::drawToBitmapData(BitmapData& bitmap) {
    requireBackBuffer("copy the back buffer");
    chooseTarget();
    ReadBack r{gl_, toWindow_, &bitmap};
    GpuDevice::call<&readBack>(r);
    check("drawToBitmapData");
}

// ---- resources --------------------------------------------------------------

std::shared_ptr<GpuVertexBuffer> GpuContext::createVertexBuffer(int numVertices, int data32PerVertex) {
    requireUsable("create a vertex buffer");
    if (numVertices < 1 || numVertices > 65536) {
        throw ArgumentError("A vertex buffer holds 1 to 65536 vertices, got " + std::to_string(numVertices));
    }
    if (data32PerVertex < 1 || data32PerVertex > GpuVertexBuffer::MAX_FLOATS_PER_VERTEX) {
        throw ArgumentError("A vertex has 1 to 64 floats, got " + std::to_string(data32PerVertex));
    }
    auto buffer = std::make_shared<GpuVertexBuffer>(*this, numVertices, data32PerVertex);
    check("createVertexBuffer");
    return buffer;
}

std::shared_ptr<GpuIndexBuffer> GpuContext::createIndexBuffer(int numIndices) {
    requireUsable("create an index buffer");
    if (numIndices < 1 || numIndices > 524287) {
        throw ArgumentError("An index buffer holds 1 to 524287 indices, got " + std::to_string(numIndices));
    }
    auto buffer = std::make_shared<GpuIndexBuffer>(*this, numIndices);
    check("createIndexBuffer");
    return buffer;
}

std::shared_ptr<GpuTexture> GpuContext::createTexture(int width, int height, TextureFormat format, bool renderTarget) {
    requireUsable("create a texture");
    if (width < 1 || height < 1 || width > GpuTexture::MAX_SIZE || height > GpuTexture::MAX_SIZE) {
        throw ArgumentError("Texture size must be 1 to 4096 pixels a side, got " + std::to_string(width) + "x" +
                            std::to_string(height));
    }
    auto texture = std::make_shared<GpuTexture>(*this, width, height, format, renderTarget);
    check("createTexture");
    return texture;
}

std::shared_ptr<GpuProgram> GpuContext::createProgram() {
    requireUsable("create a program");
    return std::make_shared<GpuProgram>(*this);
}

// ---- draw state ---------------------------------------------------------------

void GpuContext::setProgram(GpuProgram* program) {
    requireUsable("set a program");
    if (program && program->context() != this) throw ArgumentError("Program belongs to another context");
    program_ = program;
}

void GpuContext::setProgramConstants(ProgramType type, int firstRegister, const float* data, int numRegisters) {
    const int limit = type == ProgramType::VERTEX ? VERTEX_REGISTERS : FRAGMENT_REGISTERS;
    if (firstRegister < 0 || numRegisters < 0 || firstRegister + numRegisters > limit) {
        throw RangeError("Constant registers " + std::to_string(firstRegister) + "+" + std::to_string(numRegisters) +
                         " out of range");
    }
    float* dst = type == ProgramType::VERTEX ? vertexConstants_.data() : fragmentConstants_.data();
    std::memcpy(dst + firstRegister * 4, data, static_cast<size_t>(numRegisters) * 16);
}

void GpuContext::setVertexBufferAt(int index, GpuVertexBuffer* buffer, int bufferOffset, int floats) {
    requireUsable("set a vertex buffer");
    if (index < 0 || index >= GpuProgram::MAX_ATTRIBUTES) throw RangeError("Vertex attribute index out of range");
    if (buffer && (!buffer->valid() || buffer->context() != this)) {
        throw ArgumentError("Vertex buffer is not a live buffer of this context");
    }
    if (buffer && (floats < 1 || floats > 4 || bufferOffset < 0 || bufferOffset + floats > buffer->data32PerVertex())) {
        throw RangeError("Vertex attribute reads outside the vertex");
    }
    chooseTarget();
    Attribute a{{gl_, toWindow_}, nullptr, static_cast<GLuint>(index), 0, 0, 0};
    if (buffer) {
        a.buffer = buffer->glName();
        a.floats = floats;
        a.stride = buffer->data32PerVertex() * 4;
        a.offset = static_cast<uintptr_t>(bufferOffset) * 4;
    }
    GpuDevice::record<&setAttribute>(a);
    if (buffer) check("setVertexBufferAt");
}

void GpuContext::setTextureAt(int slot, GpuTexture* texture) {
    if (slot < 0 || slot >= GpuProgram::MAX_TEXTURES) throw RangeError("Texture slot out of range");
    if (texture && (!texture->valid() || texture->context() != this)) {
        throw ArgumentError("Texture is not a live texture of this context");
    }
    textures_[static_cast<size_t>(slot)] = texture;
}

void GpuContext::setSamplerStateAt(int slot, TextureWrap wrap, TextureFilter filter, MipFilter mip) {
    requireUsable("set a sampler");
    if (slot < 0 || slot >= GpuProgram::MAX_TEXTURES) throw RangeError("Texture slot out of range");
    const GLint w = wrap == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const bool linear = filter == TextureFilter::LINEAR;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (mip == MipFilter::MIPNEAREST) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == MipFilter::MIPLINEAR) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint magFilter = linear ? GL_LINEAR : GL_NEAREST;
    std::array<int32_t, 3>& known = samplerSettings_[static_cast<size_t>(slot)];
    if (known == std::array<int32_t, 3>{w, minFilter, magFilter}) return;
    known = {w, minFilter, magFilter};
    GpuDevice::record<&setSampler>(Sampler{gl_, slot, w, minFilter, magFilter});
}

void GpuContext::setBlendFactors(BlendFactor source, BlendFactor destination) {
    blend_ = !(source == BlendFactor::ONE && destination == BlendFactor::ZERO);
    blendSrc_ = glFactor(source);
    blendDst_ = glFactor(destination);
}

void GpuContext::setCulling(TriangleFace face) { culling_ = face; }

void GpuContext::drawTriangles(GpuIndexBuffer& indices, int firstIndex, int numTriangles) {
    requireBackBuffer("draw");
    if (!indices.valid() || indices.context() != this) {
        throw ArgumentError("Index buffer is not a live buffer of this context");
    }
    if (!program_ || !program_->linked()) throw Error("No program set for drawing");
    const int count = numTriangles < 0 ? indices.numIndices() - firstIndex : numTriangles * 3;
    if (firstIndex < 0 || count < 0 || firstIndex + count > indices.numIndices()) {
        throw RangeError("Triangles from index " + std::to_string(firstIndex) + " lie outside the index buffer");
    }
    chooseTarget();
    Draw d{};
    d.target = {gl_, toWindow_};
    d.program = program_->glName();
    for (size_t i = 0; i < textures_.size(); ++i) d.textures[i] = textures_[i] ? textures_[i]->glName() : nullptr;
    d.blend = blend_;
    d.blendSrc = blendSrc_;
    d.blendDst = blendDst_;
    d.cullFace = culling_ == TriangleFace::BACK             ? GL_BACK
                 : culling_ == TriangleFace::FRONT          ? GL_FRONT
                 : culling_ == TriangleFace::FRONT_AND_BACK ? GL_FRONT_AND_BACK
                                                            : 0;
    d.vcLocation = program_->vertexConstantsLocation();
    d.fcLocation = program_->fragmentConstantsLocation();
    d.vcCount = std::min(program_->vertexConstantsCount(), VERTEX_REGISTERS);
    d.fcCount = std::min(program_->fragmentConstantsCount(), FRAGMENT_REGISTERS);
    d.indices = indices.glName();
    d.count = count;
    d.firstByte = static_cast<uintptr_t>(firstIndex) * 2;
    // The constants the program reads go with the draw: the vertex registers,
    // then the fragment registers right behind them.
    const size_t vcBytes = static_cast<size_t>(d.vcCount) * 16;
    const size_t fcBytes = static_cast<size_t>(d.fcCount) * 16;
    if (fcBytes == 0) {
        GpuDevice::record<&draw>(d, vertexConstants_.data(), vcBytes);
    } else {
        std::memcpy(drawConstants_.data(), vertexConstants_.data(), vcBytes);
        std::memcpy(drawConstants_.data() + d.vcCount * 4, fragmentConstants_.data(), fcBytes);
        GpuDevice::record<&draw>(d, drawConstants_.data(), vcBytes + fcBytes);
    }
    check("drawTriangles");
}

}  // namespace runtime
