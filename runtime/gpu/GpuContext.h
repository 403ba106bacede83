#pragma once
// A GPU context of one GPU layer: its back buffer (a framebuffer object
// with optional multisampling and depth/stencil), the resources made in it,
// the draw state and the draw, clear, present and read-back operations.
//
// Every context of the process shares the window's one device context;
// each keeps its own objects (GlContextState, private to runtime/gpu) and
// wanted state and applies them when it draws. Disposing a context deletes
// every device object it made; its resources then report !valid() and
// raise when used.
//
// A context that presents in every frame (setPresentsEveryFrame) draws
// straight into the window whenever its layer is the only one with a
// context, covers the window and is not multisampled: no framebuffer of its
// own and no compositing pass. A frame in which such a context draws but
// does not present then shows no picture of it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/GpuTypes.h"

namespace runtime {

class BitmapData;
class GpuIndexBuffer;
class GpuLayer;
class GpuProgram;
class GpuResource;
class GpuTexture;
class GpuVertexBuffer;
struct GlContextState;

class GpuContext {
public:
    static constexpr int VERTEX_REGISTERS = 128;
    static constexpr int FRAGMENT_REGISTERS = 64;
    static constexpr int MAX_BACK_BUFFER = 8192;

    // Made by GpuLayer; `layer` is told when the context is disposed.
    GpuContext(GpuLayer* layer, int id);
    ~GpuContext();
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    int id() const { return id_; }
    bool disposed() const { return disposed_; }
    // "OpenGL ES 3.2 Mesa ... (llvmpipe ...)" or similar.
    std::string driverInfo() const;
    // Whether the driver rasterises on the CPU (Mesa's llvmpipe or softpipe,
    // SwiftShader): draw calls are cheap there, every fragment is not.
    bool softwareRasteriser() const { return isSoftwareRasteriser(driverInfo()); }
    static bool isSoftwareRasteriser(const std::string& driverInfo);
    // Frees every resource of this context. The layer that made it then
    // reports a new context on a later frame.
    void dispose();

    // With error checking on, each call checks the GL error state and raises
    // runtime::Error naming the call.
    bool errorChecking() const { return errorChecking_; }
    void setErrorChecking(bool on) { errorChecking_ = on; }

    // antiAlias 0 = none, otherwise the multisample count wanted (clamped to
    // what the driver offers).
    void configureBackBuffer(int width, int height, int antiAlias, bool depthAndStencil);
    int backBufferWidth() const { return width_; }
    int backBufferHeight() const { return height_; }
    int samples() const { return samples_; }
    bool hasDepthAndStencil() const { return depthAndStencil_; }

    // A promise to present in every frame that draws; lets the context draw
    // straight into the window (see above). Off by default.
    void setPresentsEveryFrame(bool on) { presentsEveryFrame_ = on; }
    bool presentsEveryFrame() const { return presentsEveryFrame_; }
    // True when this frame's drawing goes straight into the window.
    bool drawsToWindow();

    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1, double depth = 1,
               unsigned stencil = 0, unsigned mask = CLEAR_ALL);
    // Makes the back buffer's current picture the one the layer shows.
    // Afterwards the back buffer's content is undefined until cleared.
    void present();
    bool hasPresented() const { return presented_ || presentedFrame_ != ~0ull; }
    // Copies the back buffer (not the presented picture) into `bitmap`, top
    // row first; the part of the bitmap outside the back buffer is untouched.
    // An opaque bitmap gets alpha 0xFF everywhere.
    void drawToBitmapData(BitmapData& bitmap);

    std::shared_ptr<GpuVertexBuffer> createVertexBuffer(int numVertices, int data32PerVertex);
    std::shared_ptr<GpuIndexBuffer> createIndexBuffer(int numIndices);
    std::shared_ptr<GpuTexture> createTexture(int width, int height, TextureFormat format, bool renderTarget = false);
    std::shared_ptr<GpuProgram> createProgram();

    void setProgram(GpuProgram* program);
    // Copies numRegisters vec4 registers (4 floats each) from `data`.
    void setProgramConstants(ProgramType type, int firstRegister, const float* data, int numRegisters);
    // Attribute `index` reads `floats` (1 to 4) floats from bufferOffset of
    // each vertex; a null buffer switches the attribute off.
    void setVertexBufferAt(int index, GpuVertexBuffer* buffer, int bufferOffset = 0, int floats = 4);
    void setTextureAt(int slot, GpuTexture* texture);
    void setSamplerStateAt(int slot, TextureWrap wrap, TextureFilter filter, MipFilter mip);
    // ONE / ZERO switches blending off.
    void setBlendFactors(BlendFactor source, BlendFactor destination);
    void setCulling(TriangleFace face);
    // Draws numTriangles triangles (all from firstIndex to the end when -1).
    void drawTriangles(GpuIndexBuffer& indices, int firstIndex = 0, int numTriangles = -1);

    // What all contexts asked of the device since the counts were last
    // zeroed: draws, calls that change bound state, data uploads. Read (and
    // zeroed) by the benchmarks.
    struct Counters {
        uint64_t draws = 0;
        uint64_t stateCalls = 0;
        uint64_t uploads = 0;
    };
    // With a render thread the counts cover the frames it has issued.
    static Counters counters();
    static void resetCounters();

    // For the frame start: forget what GL state is bound, so that the next
    // draw of any context binds all it needs.
    static void invalidateStateCache();
    // True while the window's device context exists (false after shutdown).
    static bool deviceAvailable();

private:
    friend class GpuResource;
    friend class GpuLayer;
    void registerResource(GpuResource* resource);
    void unregisterResource(GpuResource* resource);
    void requireUsable(const char* operation) const;
    void requireBackBuffer(const char* operation) const;
    void check(const char* operation) const;
    // Where this frame draws: decided at its first draw (see drawsToWindow).
    void chooseTarget();
    // For the layer: did a context draw straight into the window in this frame?
    static bool windowDrawnThisFrame();
    bool presentedToWindowThisFrame() const;
    // The GL objects, handed to the calls that use them (see GpuDevice).
    GlContextState* glState() const { return gl_; }

    GpuLayer* layer_;
    int id_;
    bool disposed_ = false;
    bool errorChecking_ = false;
    std::vector<GpuResource*> resources_;
    GlContextState* gl_;  // freed by the call that deletes its objects

    // Sampler settings as last set (wrap, min and mag filter), so that
    // setting them again costs no call.
    std::array<std::array<int32_t, 3>, 8> samplerSettings_{};
    uint32_t blendSrc_ = 1, blendDst_ = 0;  // as GL factors

    int width_ = 0;
    int height_ = 0;
    int samples_ = 0;
    bool depthAndStencil_ = false;
    bool configured_ = false;  // a back buffer exists
    bool presented_ = false;   // the layer's own picture holds a presented frame
    bool presentsEveryFrame_ = false;
    bool toWindow_ = false;            // this frame draws into the window
    uint64_t targetFrame_ = ~0ull;     // the frame toWindow_ was chosen for
    uint64_t presentedFrame_ = ~0ull;  // the last frame presented straight to the window

    // Wanted draw state, applied at each draw.
    GpuProgram* program_ = nullptr;
    std::array<GpuTexture*, 8> textures_{};
    bool blend_ = false;
    TriangleFace culling_ = TriangleFace::NONE;
    std::array<float, VERTEX_REGISTERS * 4> vertexConstants_{};
    std::array<float, FRAGMENT_REGISTERS * 4> fragmentConstants_{};
    // Both stages' registers side by side, as a draw carries them.
    std::array<float, (VERTEX_REGISTERS + FRAGMENT_REGISTERS) * 4> drawConstants_{};
};

}  // namespace runtime
