#pragma once
// The GL objects behind one GpuContext, and what the GPU module's own
// sources share about the GL context. Only runtime/gpu sources include this
// header: above runtime/gpu nothing knows that a context is GL.
//
// Everything here belongs to the thread that owns the GL context (see
// GpuDevice): the main thread hands it over in recorded calls and never
// reads it.

#include <array>
#include <cstdint>
#include <vector>

namespace runtime {

struct GlContextState {
    uint32_t renderFbo = 0;  // the framebuffer drawn into
    uint32_t spareFbo = 0;   // single-sampled: the shown picture's, drawn into after the next present
    uint32_t colorRb = 0;
    uint32_t depthRb = 0;
    uint32_t displayFbo = 0;
    uint32_t displayTexture = 0;  // the last presented picture, composited by the layer
    uint32_t backTexture = 0;     // the back buffer's colour when not multisampled
    uint32_t resolveFbo = 0;      // read-back of a multisampled back buffer
    uint32_t resolveRb = 0;
    uint32_t vao = 0;
    std::array<uint32_t, 8> samplers{};
    std::vector<uint8_t> readback;
    int width = 0;
    int height = 0;
    int samples = 0;
};

// Forgets what GL state is bound, so that the next draw binds all it needs
// (after a call that bound something itself).
void dropGlStateCache();
// The counts of GpuContext::counters(), added to where the calls are made.
void countGlStateCalls(unsigned n);
void countGlUpload();

}  // namespace runtime
