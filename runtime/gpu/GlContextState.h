#pragma once
// The GL objects behind one GpuContext. Only the GPU module's own sources
// include this header: above runtime/gpu nothing knows that a context is GL.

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
    // Each sampler's settings as last set (wrap, min and mag filter), so
    // that setting them again costs no call.
    std::array<std::array<int32_t, 3>, 8> samplerSettings{};
    std::vector<uint8_t> readback;

    // Wanted blending, as GL factors.
    uint32_t blendSrc = 1, blendDst = 0;
};

}  // namespace runtime
