// The GL side of GpuContext: the state cache shared by all contexts (one
// GL context underneath), the counters, and the recorded calls.
#include "runtime/gpu/GpuContextCalls.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "runtime/gpu/GpuContext.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
namespace {

// What is bound in the one GL context, so that draws skip redundant calls.
// Anything may have changed GL behind our back between frames (the display
// list, the compositor), so the cache is dropped at each frame start.
struct GlCache {
    // While this is false the other fields mean nothing; bindTarget then resets the whole struct
    // to its defaults, so it has to run before applyDrawState compares anything.
    bool valid = false;
    const GlContextState* current = nullptr;
    bool currentToWindow = false;
    // The defaults here and for blend and cull match no wanted value (those two are compared with
    // 0 or 1), so the first draw after a reset issues its calls.
    GLuint program = ~0u;
    int blend = -1;
    GLenum blendSrc = 0, blendDst = 0;
    int cull = -1;
    GLenum cullFace = 0;
    std::array<GLuint, 8> textures{};
    std::array<GLuint, 8> samplers{};
    // Name 0 is a legitimate value for a texture or sampler binding, so an unknown slot needs a
    // flag of its own rather than a special number.
    std::array<bool, 8> slotKnown{};
};
GlCache gCache;

// Counted where GL runs, read on the main thread.
std::atomic<uint64_t> gDraws{0}, gStateCalls{0}, gUploads{0};

}  // namespace

// Makes no GL call: the cost falls on the next bindTarget, which sets the fixed state again and
// rebinds the target.
void dropGlStateCache() {
    gCache.valid = false;
    gCache.current = nullptr;
}

// Relaxed order is enough because the counters guard no other data; each is just a running sum.
void countGlStateCalls(unsigned n) { gStateCalls.fetch_add(n, std::memory_order_relaxed); }
void countGlUpload() { gUploads.fetch_add(1, std::memory_order_relaxed); }

// The three loads are separate, so counts taken while GL calls are running may not belong to
// exactly the same moment.
GpuContext::Counters GpuContext::counters() {
    return {gDraws.load(std::memory_order_relaxed), gStateCalls.load(std::memory_order_relaxed),
            gUploads.load(std::memory_order_relaxed)};
}

void GpuContext::resetCounters() {
    gDraws = 0;
    gStateCalls = 0;
    gUploads = 0;
}

namespace glcalls {
namespace {

// Makes the target's framebuffer, viewport and vertex array current. The first call after a cache
// drop counts 5 + 3 = 8 state calls; a second call with the same target counts none.
void bindTarget(const Target& t) {
    if (!gCache.valid) {
        gCache = GlCache{};
        gCache.valid = true;
        // Nothing else here changes these five settings, so once per cache reset is enough. Clears
        // depend on them too: a leftover scissor box or colour mask would limit what glClear
        // writes.
        glFrontFace(GL_CW);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        countGlStateCalls(5);
    }
    // The window flag is compared as well as the context, because one context can switch between
    // the window and its own framebuffer.
    if (gCache.current != t.gl || gCache.currentToWindow != t.toWindow) {
        countGlStateCalls(3);
        glBindFramebuffer(GL_FRAMEBUFFER, t.toWindow ? 0 : t.gl->renderFbo);
        glViewport(0, 0, t.gl->width, t.gl->height);
        // The vertex array keeps the context's attribute set-up, so what setAttribute stored is
        // back in force after another context has drawn.
        glBindVertexArray(t.gl->vao);
        gCache.current = t.gl;
        gCache.currentToWindow = t.toWindow;
    }
}

// GL ignores the name 0 in these deletes, and all names are zeroed afterwards, so this may run on
// a state with no back buffer or a partly built one.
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

GLuint makeColorTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With level 0 as the last level the texture counts as complete even under a mipmapping
    // filter, though no smaller levels exist.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A framebuffer with a colour texture or renderbuffer and an optional
// depth-stencil renderbuffer; `status` is its completeness.
GLuint makeFramebuffer(GLuint texture, GLuint colorRb, GLuint depthRb, GLenum& status) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // The new framebuffer stays bound on return; configure binds 0 again once all are made.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (colorRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    if (depthRb) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    return fbo;
}

void applyDrawState(const Draw& d) {
    // The name is read through the pointer when the call runs, so the pointer must still be good
    // then. The same holds for the texture names below.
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
    // Factors are left alone while blending is off. If a blended draw is followed by an unblended
    // one and then by one with the first factors, the third costs just the glEnable.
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
    // A cullFace of 0 means no culling; the cached face is kept meanwhile, as with the blend
    // factors.
    if (cull && gCache.cullFace != d.cullFace) {
        glCullFace(d.cullFace);
        gCache.cullFace = d.cullFace;
        countGlStateCalls(1);
    }
    // Samplers belong to the context, so the same texture drawn by another context still needs its
    // slot bound again.
    const std::array<GLuint, 8>& samplers = d.target.gl->samplers;
    for (size_t i = 0; i < d.textures.size(); ++i) {
        // An empty slot binds texture 0, which removes whatever an earlier draw left there.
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

}  // namespace

void dropCache(const int&) { dropGlStateCache(); }

// One sampler per texture slot. A bound sampler overrides the texture's own filter and wrap
// settings, and GL_LINEAR needs no mipmaps, unlike GL's default minifying filter.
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

void deleteState(const DeleteState& d) {
    // Without a device no GL name is touched and just the memory is freed.
    if (d.device) {
        deleteBackBuffer(*d.gl);
        glDeleteVertexArrays(1, &d.gl->vao);
        glDeleteSamplers(static_cast<GLsizei>(d.gl->samplers.size()), d.gl->samplers.data());
    }
    // A state allocated later could get the same address and would then be taken for the one
    // already bound.
    if (gCache.current == d.gl) gCache.current = nullptr;
    dropGlStateCache();
    delete d.gl;
}

// Replaces the back buffer and reports through `c` the sample count used and the completeness of
// both framebuffers.
void configure(Configure& c) {
    GlContextState& gl = *c.gl;
    deleteBackBuffer(gl);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With a driver limit of 8, a request for 16 gives 8 and one for 4 stays 4; requests of 0 or 1
    // both give 0, the path without multisampling.
    c.samples = c.antiAlias > 1 ? std::min(c.antiAlias, static_cast<int>(maxSamples)) : 0;
    gl.width = c.width;
    gl.height = c.height;
    gl.samples = c.samples;
    if (c.depthAndStencil) {
        glGenRenderbuffers(1, &gl.depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.depthRb);
        // A sample count of 0 gives ordinary storage, so this one call serves both paths and
        // matches the colour attachment.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, c.samples, GL_DEPTH24_STENCIL8, c.width, c.height);
    }
    gl.displayTexture = makeColorTexture(c.width, c.height);
    c.renderStatus = c.displayStatus = GL_FRAMEBUFFER_COMPLETE;
    if (c.samples == 0) {
        // Two framebuffers, each with its own picture, trade places at each
        // present: nothing is copied and no attachment changes per frame.
        gl.backTexture = makeColorTexture(c.width, c.height);
        gl.renderFbo = makeFramebuffer(gl.backTexture, 0, gl.depthRb, c.renderStatus);
        // Both framebuffers share one depth-stencil buffer, so depth and stencil values are not
        // exchanged at present as the colour pictures are.
        gl.spareFbo = makeFramebuffer(gl.displayTexture, 0, gl.depthRb, c.displayStatus);
    } else {
        // A multisampled picture is resolved into the display texture at present.
        glGenRenderbuffers(1, &gl.colorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, gl.colorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, c.samples, GL_RGBA8, c.width, c.height);
        gl.renderFbo = makeFramebuffer(0, gl.colorRb, gl.depthRb, c.renderStatus);
        // No depth attachment here: present copies colour alone, and a multisampled depth buffer
        // would not match this single-sampled texture.
        gl.displayFbo = makeFramebuffer(gl.displayTexture, 0, 0, c.displayStatus);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    dropGlStateCache();
    // On failure all names go back to 0, while the statuses in `c` still tell the caller which
    // framebuffer was incomplete.
    if (c.renderStatus != GL_FRAMEBUFFER_COMPLETE || c.displayStatus != GL_FRAMEBUFFER_COMPLETE) deleteBackBuffer(gl);
}

void clearGl(const Clear& c) {
    bindTarget(c.target);
    if (c.bits & GL_COLOR_BUFFER_BIT) glClearColor(c.red, c.green, c.blue, c.alpha);
    if (c.bits & GL_DEPTH_BUFFER_BIT) {
        // glClear obeys the depth and stencil write masks, so each is opened before its buffer is
        // cleared.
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
        // Names and framebuffers must swap together, so that renderFbo still has backTexture
        // attached. If framebuffer 1 holds picture A and 2 holds B, drawing into 1 and presenting
        // shows A and leaves 2 with B as the target.
        std::swap(gl.renderFbo, gl.spareFbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.renderFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.displayFbo);
        glBlitFramebuffer(0, 0, gl.width, gl.height, 0, 0, gl.width, gl.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Framebuffer 0 is bound now, so the next bindTarget must not skip its work. The cached
    // program, textures and blending still hold.
    gCache.current = nullptr;
}

void readBack(ReadBack& r) {
    GlContextState& gl = *r.gl;
    const int width = gl.width, height = gl.height;
    GLuint source = r.toWindow ? 0 : gl.renderFbo;
    if (gl.samples > 0) {
        // The single-sampled copy is made at the first read-back and kept. deleteBackBuffer drops
        // it on reconfiguring, so its size stays that of the back buffer.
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
        // glReadPixels cannot read a multisampled framebuffer, hence this resolve first.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = gl.resolveFbo;
    }
    gl.readback.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // Rows of 4-byte pixels meet this alignment without padding, which the row offsets of width *
    // 4 below rely on.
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
        // GL returns the bottom row first. For a height of 4, y = 0 reads row 3; a shorter bitmap
        // therefore gets the top of the picture.
        const uint8_t* row = gl.readback.data() + static_cast<size_t>(height - 1 - y) * width * 4;
        uint32_t* dst = out + static_cast<size_t>(y) * bitmap.width();
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            // RGBA bytes become one ARGB word: 11 22 33 80 (hex) gives 0x80112233, or 0xFF112233
            // in an opaque bitmap.
            dst[x] = (uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) | forceAlpha;
        }
    }
}

void setAttribute(const Attribute& a) {
    // Attribute settings go into the bound vertex array, so the context's own must be current or
    // another context's would be changed.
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

void setSampler(const Sampler& s) {
    // This alters the sampler object itself, not a binding, so the state cache stays correct and a
    // slot already using it follows the change.
    const GLuint sampler = s.gl->samplers[static_cast<size_t>(s.slot)];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, s.wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, s.wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s.minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.magFilter);
    countGlStateCalls(4);
}

void draw(const Draw& d, const uint8_t* constants, size_t) {
    bindTarget(d.target);
    // Must precede the uniforms, since glUniform4fv writes to the program in use.
    applyDrawState(d);
    const float* registers = reinterpret_cast<const float*>(constants);
    if (d.vcCount > 0) glUniform4fv(d.vcLocation, d.vcCount, registers);
    // Fragment registers follow the vertex registers directly: with vcCount 4 they start at float
    // 16.
    if (d.fcCount > 0) glUniform4fv(d.fcLocation, d.fcCount, registers + d.vcCount * 4);
    countGlStateCalls(1 + (d.vcCount > 0) + (d.fcCount > 0));
    gDraws.fetch_add(1, std::memory_order_relaxed);
    // The index buffer binding is part of the vertex array that bindTarget made current. firstByte
    // is an offset into this buffer; with 16-bit indices, index 6 lies at byte 12.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *d.indices);
    glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(d.firstByte));
}

void takeError(ErrorQuery& q) {
    q.error = glGetError();
    if (q.error != GL_NO_ERROR) {
        // GL may hold several error flags. The first is reported and the rest are discarded, so
        // that they are not blamed on a later call.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

void queryDriver(DriverQuery& q) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, for instance without a current context; a question mark then
    // takes the place of the text.
    q.text = std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
}

}  // namespace glcalls
}  // namespace runtime
