// GpuContext: back buffer, resource list, draw state and draws.
//   - the GL state cache shared by all contexts (one GL context underneath)
//   - lifetime: creation, dispose, resource registration
//   - back buffer: configure, clear, present, read back
//   - draw state and drawTriangles
#include "runtime/gpu/GpuContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GlContextState.h"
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
    GpuContext* current = nullptr;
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

GpuContext::Counters gCounters;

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

}  // namespace

GpuContext::Counters& GpuContext::counters() { return gCounters; }

void GpuContext::invalidateStateCache() {
    gCache.valid = false;
    gCache.current = nullptr;
}

// ---- lifetime ---------------------------------------------------------------

GpuContext::GpuContext(GpuLayer* layer, int id) : layer_(layer), id_(id), gl_(std::make_unique<GlContextState>()) {
    glGenVertexArrays(1, &gl_->vao);
    glGenSamplers(static_cast<GLsizei>(gl_->samplers.size()), gl_->samplers.data());
    for (GLuint s : gl_->samplers) {
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    gl_->samplerSettings.fill({GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR});
    resources_.reserve(64);
}

GpuContext::~GpuContext() {
    layer_ = nullptr;  // a context going away with its owner reports nothing
    dispose();
}

std::string GpuContext::driverInfo() const {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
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
    if (gl) {
        releaseBackBuffer();
        glDeleteVertexArrays(1, &gl_->vao);
        glDeleteSamplers(static_cast<GLsizei>(gl_->samplers.size()), gl_->samplers.data());
    }
    gl_->vao = 0;
    gl_->samplers.fill(0);
    invalidateStateCache();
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
    if (!gl_->renderFbo) throw Error(std::string("Back buffer not configured; cannot ") + operation);
}

void GpuContext::check(const char* operation) const {
    if (!errorChecking_) return;
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
        throw Error(std::string("GPU error ") + hex(e) + " in " + operation);
    }
}

// ---- back buffer ------------------------------------------------------------

void GpuContext::releaseBackBuffer() {
    // Framebuffers go before the pictures attached to them.
    GLuint fbos[] = {gl_->renderFbo, gl_->spareFbo, gl_->displayFbo, gl_->resolveFbo};
    GLuint rbs[] = {gl_->colorRb, gl_->depthRb, gl_->resolveRb};
    GLuint textures[] = {gl_->displayTexture, gl_->backTexture};
    glDeleteFramebuffers(4, fbos);
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(2, textures);
    gl_->renderFbo = gl_->spareFbo = gl_->displayFbo = gl_->resolveFbo = 0;
    gl_->colorRb = gl_->depthRb = gl_->resolveRb = gl_->displayTexture = gl_->backTexture = 0;
    presented_ = false;
    targetFrame_ = presentedFrame_ = ~0ull;
}

void GpuContext::configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil) {
    requireUsable("configure the back buffer");
    if (width < 1 || height < 1 || width > MAX_BACK_BUFFER || height > MAX_BACK_BUFFER) {
        throw ArgumentError("Back buffer size must be 1 to " + std::to_string(MAX_BACK_BUFFER) +
                            " pixels a side, got " + std::to_string(width) + "x" + std::to_string(height));
    }
    releaseBackBuffer();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    width_ = width;
    height_ = height;
    samples_ = antiAlias > 1 ? std::min(antiAlias, static_cast<int>(maxSamples)) : 0;
    depthAndStencil_ = depthAndStencil;

    if (depthAndStencil) {
        glGenRenderbuffers(1, &gl_->depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl_->depthRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    }
    gl_->displayTexture = makeColorTexture(width, height);
    GLenum renderStatus = GL_FRAMEBUFFER_COMPLETE;
    GLenum displayStatus = GL_FRAMEBUFFER_COMPLETE;
    if (samples_ == 0) {
        // Two framebuffers, each with its own picture, trade places at each
        // present: nothing is copied and no attachment changes per frame.
        gl_->backTexture = makeColorTexture(width, height);
        gl_->renderFbo = makeFramebuffer(gl_->backTexture, 0, gl_->depthRb, renderStatus);
        gl_->spareFbo = makeFramebuffer(gl_->displayTexture, 0, gl_->depthRb, displayStatus);
    } else {
        // A multisampled picture is resolved into the display texture at present.
        glGenRenderbuffers(1, &gl_->colorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl_->colorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        gl_->renderFbo = makeFramebuffer(0, gl_->colorRb, gl_->depthRb, renderStatus);
        gl_->displayFbo = makeFramebuffer(gl_->displayTexture, 0, 0, displayStatus);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    invalidateStateCache();
    if (renderStatus != GL_FRAMEBUFFER_COMPLETE || displayStatus != GL_FRAMEBUFFER_COMPLETE) {
        releaseBackBuffer();
        throw Error("Back buffer could not be made (framebuffer status " + hex(renderStatus) + ")");
    }
    check("configureBackBuffer");
}

void GpuContext::makeCurrent() {
    if (!gCache.valid) {
        gCache = GlCache{};
        gCache.valid = true;
        glFrontFace(GL_CW);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gCounters.stateCalls += 5;
    }
    chooseTarget();
    if (gCache.current != this) {
        gCounters.stateCalls += 3;
        glBindFramebuffer(GL_FRAMEBUFFER, toWindow_ ? 0 : gl_->renderFbo);
        glViewport(0, 0, width_, height_);
        glBindVertexArray(gl_->vao);
        gCache.current = this;
    }
}

void GpuContext::chooseTarget() {
    const uint64_t frame = currentFrame();
    if (targetFrame_ == frame) return;
    targetFrame_ = frame;
    const bool toWindow = presentsEveryFrame_ && layer_ && layer_->mayDrawToWindow(*this);
    if (toWindow != toWindow_ && gCache.current == this) gCache.current = nullptr;
    toWindow_ = toWindow;
    if (toWindow_) gWindowDrawnFrame = frame;
}

bool GpuContext::drawsToWindow() {
    if (disposed_ || !gl_->renderFbo) return false;
    chooseTarget();
    return toWindow_;
}

bool GpuContext::windowDrawnThisFrame() { return gWindowDrawnFrame == currentFrame(); }

bool GpuContext::presentedToWindowThisFrame() const { return presentedFrame_ == currentFrame(); }

uint32_t GpuContext::displayTexture() const { return gl_->displayTexture; }

void GpuContext::clear(double red, double green, double blue, double alpha, double depth, unsigned stencil,
                       unsigned mask) {
    requireBackBuffer("clear");
    makeCurrent();
    GLbitfield bits = 0;
    if (mask & CLEAR_COLOR) {
        glClearColor(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                     static_cast<float>(alpha));
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depthAndStencil_ && (mask & CLEAR_DEPTH)) {
        glDepthMask(GL_TRUE);
        glClearDepthf(static_cast<float>(depth));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (depthAndStencil_ && (mask & CLEAR_STENCIL)) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    gCounters.stateCalls += 2;
    check("clear");
}

uint32_t GpuContext::makeFramebuffer(uint32_t texture, uint32_t colorRb, uint32_t depthRb, uint32_t& status) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (colorRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    if (depthRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    return fbo;
}

uint32_t GpuContext::makeColorTexture(int width, int height) {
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
    if (samples_ == 0) {
        // The drawn picture becomes the shown one and the next frame is drawn
        // into the other: no copy, and no wait for the drawing to finish (a
        // copy makes a software driver finish the frame first). The back
        // buffer then holds an older picture; every frame clears it first.
        std::swap(gl_->displayTexture, gl_->backTexture);
        std::swap(gl_->renderFbo, gl_->spareFbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl_->displayFbo);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gCache.current = nullptr;
    presented_ = true;
    check("present");
}

void GpuContext::drawToBitmapData(BitmapData& bitmap) {
    requireBackBuffer("copy the back buffer");
    chooseTarget();
    GLuint source = toWindow_ ? 0 : gl_->renderFbo;
    if (samples_ > 0) {
        if (!gl_->resolveFbo) {
            glGenFramebuffers(1, &gl_->resolveFbo);
            glGenRenderbuffers(1, &gl_->resolveRb);
            glBindRenderbuffer(GL_RENDERBUFFER, gl_->resolveRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
            glBindFramebuffer(GL_FRAMEBUFFER, gl_->resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl_->resolveRb);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl_->resolveFbo);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = gl_->resolveFbo;
    }
    gl_->readback.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, gl_->readback.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gCache.current = nullptr;
    check("drawToBitmapData");

    const int w = std::min(width_, bitmap.width());
    const int h = std::min(height_, bitmap.height());
    const uint32_t forceAlpha = bitmap.transparent() ? 0 : 0xFF000000u;
    uint32_t* out = bitmap.pixels();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = gl_->readback.data() + static_cast<size_t>(height_ - 1 - y) * width_ * 4;
        uint32_t* dst = out + static_cast<size_t>(y) * bitmap.width();
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            dst[x] = (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) | forceAlpha;
        }
    }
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
    makeCurrent();
    if (!buffer) {
        glDisableVertexAttribArray(static_cast<GLuint>(index));
        ++gCounters.stateCalls;
        return;
    }
    if (!buffer->valid() || buffer->context() != this) {
        throw ArgumentError("Vertex buffer is not a live buffer of this context");
    }
    if (floats < 1 || floats > 4 || bufferOffset < 0 || bufferOffset + floats > buffer->data32PerVertex()) {
        throw RangeError("Vertex attribute reads outside the vertex");
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer->glName());
    glVertexAttribPointer(static_cast<GLuint>(index), floats, GL_FLOAT, GL_FALSE, buffer->data32PerVertex() * 4,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(bufferOffset) * 4));
    glEnableVertexAttribArray(static_cast<GLuint>(index));
    gCounters.stateCalls += 3;
    check("setVertexBufferAt");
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
    const GLuint s = gl_->samplers[static_cast<size_t>(slot)];
    const GLint w = wrap == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const bool linear = filter == TextureFilter::LINEAR;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (mip == MipFilter::MIPNEAREST) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == MipFilter::MIPLINEAR) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint magFilter = linear ? GL_LINEAR : GL_NEAREST;
    std::array<int32_t, 3>& known = gl_->samplerSettings[static_cast<size_t>(slot)];
    if (known == std::array<int32_t, 3>{w, minFilter, magFilter}) return;
    known = {w, minFilter, magFilter};
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, w);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, w);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magFilter);
    gCounters.stateCalls += 4;
}

void GpuContext::setBlendFactors(BlendFactor source, BlendFactor destination) {
    blend_ = !(source == BlendFactor::ONE && destination == BlendFactor::ZERO);
    gl_->blendSrc = glFactor(source);
    gl_->blendDst = glFactor(destination);
}

void GpuContext::setCulling(TriangleFace face) { culling_ = face; }

void GpuContext::applyDrawState() {
    const GLuint program = program_->glName();
    if (gCache.program != program) {
        glUseProgram(program);
        gCache.program = program;
        ++gCounters.stateCalls;
    }
    const int blend = blend_ ? 1 : 0;
    if (gCache.blend != blend) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        gCache.blend = blend;
        ++gCounters.stateCalls;
    }
    if (blend_ && (gCache.blendSrc != gl_->blendSrc || gCache.blendDst != gl_->blendDst)) {
        glBlendFunc(gl_->blendSrc, gl_->blendDst);
        gCache.blendSrc = gl_->blendSrc;
        ++gCounters.stateCalls;
        gCache.blendDst = gl_->blendDst;
    }
    const int cull = culling_ == TriangleFace::NONE ? 0 : 1;
    if (gCache.cull != cull) {
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        gCache.cull = cull;
        ++gCounters.stateCalls;
    }
    if (cull) {
        const GLenum face = culling_ == TriangleFace::BACK    ? GL_BACK
                            : culling_ == TriangleFace::FRONT ? GL_FRONT
                                                              : GL_FRONT_AND_BACK;
        if (gCache.cullFace != face) {
            glCullFace(face);
            gCache.cullFace = face;
            ++gCounters.stateCalls;
        }
    }
    for (size_t i = 0; i < textures_.size(); ++i) {
        const GLuint tex = textures_[i] ? textures_[i]->glName() : 0;
        if (gCache.slotKnown[i] && gCache.textures[i] == tex && gCache.samplers[i] == gl_->samplers[i]) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindSampler(static_cast<GLuint>(i), gl_->samplers[i]);
        gCache.textures[i] = tex;
        gCache.samplers[i] = gl_->samplers[i];
        gCache.slotKnown[i] = true;
        gCounters.stateCalls += 3;
    }
}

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
    makeCurrent();
    applyDrawState();
    if (program_->vertexConstantsCount() > 0) {
        glUniform4fv(program_->vertexConstantsLocation(), std::min(program_->vertexConstantsCount(), VERTEX_REGISTERS),
                     vertexConstants_.data());
    }
    if (program_->fragmentConstantsCount() > 0) {
        glUniform4fv(program_->fragmentConstantsLocation(),
                     std::min(program_->fragmentConstantsCount(), FRAGMENT_REGISTERS), fragmentConstants_.data());
    }
    gCounters.stateCalls += 1 + (program_->vertexConstantsCount() > 0) + (program_->fragmentConstantsCount() > 0);
    ++gCounters.draws;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.glName());
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * 2));
    check("drawTriangles");
}

}  // namespace runtime
