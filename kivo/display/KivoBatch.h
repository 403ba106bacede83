#pragma once
// Collects the textured quads that one stage draws in a row with the same
// sampler, blend and culling, and draws them with one call. Up to MaxPages
// textures (pages) are bound at once and each vertex names its page, so
// images that alternate between a few pages still share one draw; a run on
// a single page draws with a program that reads one texture.
//
// Each quad's corners are transformed on the CPU and written with their
// texture coordinates and the quad's multiply and add colours into a
// streaming vertex buffer; the batch program computes exactly what the
// textured multiply-add program does (m = texel x mult; m + add x m.a),
// which equals the plain, multiply and add programs for their colour
// vectors (a run that adds nothing computes texel x mult alone). A driver that pays for every draw call and every
// constant update (software rasterisers most of all) then pays once per run instead of once per image.
//
// Anything that draws directly on the stage's context must call flush()
// first, so that queued quads land below it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kivo/Affine2D.h"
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
    static constexpr int DRAW_QUADS = 170;        // per draw call: 1,020 indices
    static constexpr int FLOATS_PER_VERTEX = 13;  // x, y, u, v, mult rgba, add rgba, page
    static constexpr int PAGE_SLOTS = 4;
    // Off: images draw one call each from their page's buffers.
    static bool Enabled;
    // Pages bound at once, 1 to PAGE_SLOTS (1: a new page ends the run), or
    // AUTOMATIC: one on a software rasteriser, where each page a program
    // may choose costs a sample in every fragment and draws cost little,
    // PAGE_SLOTS on a GPU, where the draw count is what costs.
    static constexpr int AUTOMATIC = 0;
    static int MaxPages;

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
        // Everything but the texture: what a run must share.
        bool sharesRunWith(const State& o) const {
            return filter == o.filter && source == o.source && destination == o.destination && culling == o.culling;
        }
    };

    // Queues the quad with corners (x0, y0) to (x1, y1) in object space and
    // texture coordinates (u0, v0) to (u1, v1), placed by `matrix`.
    void addQuad(const State& state, const Affine2D& matrix, const float corners[4], const float uv[4],
                 const float mult[4], const float add[4]);
    void flush();
    // Drops the GPU objects (after a lost context); they are made again on use.
    void dispose();
    int drawCalls() const { return drawCalls_; }
    // A 1x1 white texture: solid quads batch with their colour as the multiply colour.
    runtime::GpuTexture* whiteTexture();

private:
    bool ensureResources();
    // The quad's corners in window coordinates (-1 to 1) and their texture
    // coordinates, in drawing order; false when nothing of it can show.
    static bool place(const Affine2D& matrix, const float corners[4], const float uv[4], float x[4], float y[4],
                      float u[4], float v[4]);
    // The slot of `texture` in this run, adding it when there is room; -1 when full.
    int pageSlot(runtime::GpuTexture* texture);
    // MaxPages, with AUTOMATIC decided for the stage's driver.
    int pageLimit();

    KivoStage& stage_;
    std::vector<float> vertices_;
    int queued_ = 0;
    int ring_ = 0;  // next free quad of the streaming buffer
    int drawCalls_ = 0;
    State state_;
    std::array<runtime::GpuTexture*, PAGE_SLOTS> pages_{};
    int pageCount_ = 0;
    int automaticPages_ = 0;  // AUTOMATIC's choice, once the driver is known
    bool runAdds_ = false;    // some quad of the run adds a colour
    // programs_[adds][n - 1] samples n pages, chosen per vertex when n > 1,
    // and adds the add colour when `adds`. A run gets the one for its own
    // count: a software rasteriser runs every branch of the choice for every
    // fragment, so each page more costs a sample more.
    std::array<std::array<std::shared_ptr<runtime::GpuProgram>, PAGE_SLOTS>, 2> programs_;
    std::shared_ptr<runtime::GpuVertexBuffer> vertexBuffer_;
    std::shared_ptr<runtime::GpuIndexBuffer> indexBuffer_;
    std::shared_ptr<runtime::GpuTexture> white_;
};

}  // namespace kivo
