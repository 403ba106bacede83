#pragma once
// Collects the textured quads that one stage draws in a row with the same
// texture, sampler, blend and culling, and draws them with one call.
//
// Each quad's corners are transformed on the CPU and written with their
// texture coordinates and the quad's multiply and add colours into a
// streaming vertex buffer; the batch program computes exactly what the
// textured multiply-add program does (m = texel x mult; m + add x m.a),
// which equals the plain, multiply and add programs for their colour
// vectors. A driver that pays for every draw call and every constant update
// (software rasterisers most of all) then pays once per run instead of once
// per image.
//
// Anything that draws directly on the stage's context must call flush()
// first, so that queued quads land below it.

#include <cstdint>
#include <memory>
#include <vector>

#include "kivo/Matrix3D.h"
#include "runtime/gpu/GpuTypes.h"

namespace runtime {
class GpuIndexBuffer;
class GpuProgram;
class GpuTexture;
class GpuVertexBuffer;
}  // namespace runtime

namespace kivo {

class KivoStage;

class KivoBatch {
public:
    static constexpr int MAX_QUADS = 4096;
    static constexpr int FLOATS_PER_VERTEX = 12;  // x, y, u, v, mult rgba, add rgba
    // Off: images draw one call each from their page's buffers.
    static bool Enabled;

    explicit KivoBatch(KivoStage& stage);
    ~KivoBatch();

    // The stage's batch, made on first use.
    static KivoBatch& of(KivoStage& stage);

    struct State {
        runtime::GpuTexture* texture = nullptr;
        runtime::TextureFilter filter = runtime::TextureFilter::LINEAR;
        runtime::BlendFactor source = runtime::BlendFactor::ONE;
        runtime::BlendFactor destination = runtime::BlendFactor::ZERO;
        runtime::TriangleFace culling = runtime::TriangleFace::BACK;
        bool operator==(const State&) const = default;
    };

    // Queues the quad with corners (x0, y0) to (x1, y1) in object space and
    // texture coordinates (u0, v0) to (u1, v1), placed by `matrix`.
    void addQuad(const State& state, const Matrix3D& matrix, const float corners[4], const float uv[4],
                 const float mult[4], const float add[4]);
    void flush();
    // Drops the GPU objects (after a lost context); they are made again on use.
    void dispose();
    int drawCalls() const { return drawCalls_; }
    // A 1x1 white texture: solid quads batch with their colour as the multiply colour.
    runtime::GpuTexture* whiteTexture();

private:
    bool ensureResources();

    KivoStage& stage_;
    std::vector<float> vertices_;
    int queued_ = 0;
    int ring_ = 0;  // next free quad of the streaming buffer
    int drawCalls_ = 0;
    State state_;
    std::shared_ptr<runtime::GpuProgram> program_;
    std::shared_ptr<runtime::GpuVertexBuffer> vertexBuffer_;
    std::shared_ptr<runtime::GpuIndexBuffer> indexBuffer_;
    std::shared_ptr<runtime::GpuTexture> white_;
};

}  // namespace kivo
