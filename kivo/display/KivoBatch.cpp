#include "kivo/display/KivoBatch.h"

#include <algorithm>
#include <string>

#include "kivo/display/KivoStage.h"
#include "runtime/Assert.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuProgram.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

bool KivoBatch::Enabled = true;
int KivoBatch::MaxPages = KivoBatch::AUTOMATIC;

namespace {
// The batch programs, for 1 to PAGE_SLOTS pages and with or without an add
// colour. A run whose quads add nothing leaves the add colour out: on a
// software rasteriser every varying and every operation costs per fragment.
// The samplers are highp: a lowp sampler makes the driver sample at half
// precision and convert, which also keeps it off its fast path for plain
// textured rectangles. The colours are the same at every corner of a quad,
// so sampling them at the centroid changes nothing; it keeps the linker
// from packing them into the texture coordinates' slot, which that fast
// path does not expect.
std::string vertexSource(int pages, bool add) {
    std::string source =
        "#version 300 es\nprecision highp float;\n"
        "in vec4 va0;\nin vec4 va1;\nin vec4 va2;\n"
        "out vec2 uv;\ncentroid out vec4 mult;\n";
    if (add) source += "in vec4 va3;\ncentroid out vec4 add;\n";
    if (pages > 1) source += "in vec4 va4;\nflat out int page;\n";
    source += "void main() {\n  uv = va1.xy; mult = va2; gl_Position = vec4(va0.xy, 0.0, 1.0);\n";
    if (add) source += "  add = va3;\n";
    if (pages > 1) source += "  page = int(va4.x);\n";
    return source + "}\n";
}

std::string fragmentSource(int pages, bool add) {
    std::string source = "#version 300 es\nprecision highp float;\n";
    for (int i = 0; i < pages; ++i) source += "uniform highp sampler2D fs" + std::to_string(i) + ";\n";
    source += "in vec2 uv;\ncentroid in vec4 mult;\nout vec4 color;\n";
    if (add) source += "centroid in vec4 add;\n";
    if (pages > 1) source += "flat in int page;\n";
    source += "void main() {\n  vec4 t;\n";
    // "if (page == 0) ... else if (page == 1) ... else" the last page.
    for (int i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i);
        if (i + 1 < pages) source += std::string(i == 0 ? "  if" : "  else if") + " (page == " + n + ")";
        else if (pages > 1) source += "  else";
        source += "  t = texture(fs" + n + ", uv);\n";
    }
    source += add ? "  vec4 m = t * mult;\n  color = m + add * m.a;\n" : "  color = t * mult;\n";
    return source + "}\n";
}
}  // namespace

KivoBatch::KivoBatch(KivoStage& stage) : stage_(stage) {
    // Allocated once at full size, 4096 x 4 x 12 = 196608 floats, because addQuad writes through a
    // raw pointer and never grows it.
    vertices_.resize(static_cast<size_t>(MAX_QUADS) * 4 * FLOATS_PER_VERTEX);
}

KivoBatch::~KivoBatch() = default;

KivoBatch& KivoBatch::of(KivoStage& stage) {
    if (!stage.Batch) stage.Batch = std::make_unique<KivoBatch>(stage);
    return *stage.Batch;
}

bool KivoBatch::ensureResources() {
    runtime::GpuContext* context = stage_.Context.get();
    if (!context || context->disposed()) return false;
    const auto valid = [](const auto& program) { return program && program->valid(); };
    const bool programsValid = std::all_of(programs_.begin(), programs_.end(), [&](const auto& withOrWithoutAdd) {
        return std::all_of(withOrWithoutAdd.begin(), withOrWithoutAdd.end(), valid);
    });
    if (programsValid && vertexBuffer_ && vertexBuffer_->valid() && indexBuffer_->valid()) return true;
    for (size_t add = 0; add < programs_.size(); ++add) {
        for (size_t i = 0; i < programs_[add].size(); ++i) {
            const int pages = static_cast<int>(i) + 1;
            programs_[add][i] = context->createProgram();
            programs_[add][i]->upload(vertexSource(pages, add != 0), fragmentSource(pages, add != 0));
        }
    }
    vertexBuffer_ = context->createVertexBuffer(MAX_QUADS * 4, FLOATS_PER_VERTEX);
    indexBuffer_ = context->createIndexBuffer(MAX_QUADS * 6);
    std::vector<uint16_t> indices(static_cast<size_t>(MAX_QUADS) * 6);
    for (int q = 0; q < MAX_QUADS; ++q) {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(six, six + 6, indices.begin() + q * 6);
    }
    indexBuffer_->uploadFromVector(indices.data(), 0, MAX_QUADS * 6);
    ring_ = 0;
    return true;
}

int KivoBatch::pageSlot(runtime::GpuTexture* texture) {
    for (int i = 0; i < pageCount_; ++i) {
        if (pages_[static_cast<size_t>(i)] == texture) return i;
    }
    if (pageCount_ >= pageLimit()) return -1;
    pages_[static_cast<size_t>(pageCount_)] = texture;
    return pageCount_++;
}

int KivoBatch::pageLimit() {
    if (MaxPages != AUTOMATIC) return std::clamp(MaxPages, 1, PAGE_SLOTS);
    if (automaticPages_ == 0 && stage_.Context && !stage_.Context->disposed()) {
        automaticPages_ = stage_.Context->softwareRasteriser() ? 1 : PAGE_SLOTS;
    }
    return automaticPages_ == 0 ? PAGE_SLOTS : automaticPages_;
}

void KivoBatch::addQuad(const State& state, const Affine2D& matrix, const float corners[4], const float uv[4],
                        const float mult[4], const float add[4]) {
    float x[4], y[4], u[4], v[4];
    if (!place(matrix, corners, uv, x, y, u, v)) return;
    if (queued_ > 0 && (!state.sharesRunWith(state_) || queued_ == MAX_QUADS)) flush();
    int page = pageSlot(state.texture);
    if (page < 0) {
        flush();
        page = pageSlot(state.texture);
    }
    GULPO_ASSERT(page >= 0 && page < PAGE_SLOTS);
    GULPO_ASSERT(queued_ < MAX_QUADS);
    GULPO_ASSERT(vertices_.size() >= static_cast<size_t>(queued_ + 1) * 4 * FLOATS_PER_VERTEX);
    state_ = state;
    runAdds_ = runAdds_ || add[0] != 0 || add[1] != 0 || add[2] != 0 || add[3] != 0;
    float* out = vertices_.data() + static_cast<size_t>(queued_) * 4 * FLOATS_PER_VERTEX;
    for (int i = 0; i < 4; ++i) {
        out[0] = x[i];
        out[1] = y[i];
        out[2] = u[i];
        out[3] = v[i];
        for (int k = 0; k < 4; ++k) {
            out[4 + k] = mult[k];
            out[8 + k] = add[k];
        }
        out[12] = static_cast<float>(page);
        out += FLOATS_PER_VERTEX;
    }
    ++queued_;
}

namespace {
// Narrows the span [lo, hi] of object coordinates, which `scale * c +
// offset` maps into window coordinates (-1 to 1 inside), to its part
// inside the window, and its texture coordinates with it; false when no
// part is inside.
bool clipSpan(float scale, float offset, float& lo, float& hi, float& tLo, float& tHi) {
    if (!(lo < hi)) return true;
    if (scale == 0) return offset >= -1 && offset <= 1;
    const float a = (-1 - offset) / scale, b = (1 - offset) / scale;
    const float inLo = std::min(a, b), inHi = std::max(a, b);
    if (!(hi > inLo && lo < inHi)) return false;
    const float from = lo, span = hi - lo, t0 = tLo, dt = tHi - tLo;
    if (lo < inLo) {
        tLo = t0 + (inLo - from) / span * dt;
        lo = inLo;
    }
    if (hi > inHi) {
        tHi = t0 + (inHi - from) / span * dt;
        hi = inHi;
    }
    return true;
}

bool allOutside(const float values[4]) {
    return std::all_of(values, values + 4, [](float w) { return w > 1; }) ||
           std::all_of(values, values + 4, [](float w) { return w < -1; });
}
}  // namespace

// A quad that reaches outside the window sends its whole draw through the
// driver's clipping stage, off a software rasteriser's fast path: an
// axis-aligned one is cut to the window here, and one wholly outside is
// left out.
bool KivoBatch::place(const Affine2D& matrix, const float corners[4], const float uv[4], float x[4], float y[4],
                      float u[4], float v[4]) {
    float c[4] = {corners[0], corners[1], corners[2], corners[3]};
    float t[4] = {uv[0], uv[1], uv[2], uv[3]};
    const bool axisAligned = matrix.b == 0 && matrix.c == 0;
    if (axisAligned && (!clipSpan(matrix.a, matrix.tx, c[0], c[2], t[0], t[2]) ||
                        !clipSpan(matrix.d, matrix.ty, c[1], c[3], t[1], t[3]))) {
        return false;
    }
    // Corners in drawing order: top-left, top-right, bottom-right, bottom-left.
    const int xi[4] = {0, 2, 2, 0}, yi[4] = {1, 1, 3, 3};
    for (int i = 0; i < 4; ++i) {
        x[i] = matrix.mapX(c[xi[i]], c[yi[i]]);
        y[i] = matrix.mapY(c[xi[i]], c[yi[i]]);
        if (axisAligned) {  // rounding may leave a cut corner a hair outside
            x[i] = std::clamp(x[i], -1.0f, 1.0f);
            y[i] = std::clamp(y[i], -1.0f, 1.0f);
        }
        u[i] = t[xi[i]];
        v[i] = t[yi[i]];
    }
    return !allOutside(x) && !allOutside(y);
}

void KivoBatch::flush() {
    if (queued_ == 0) return;
    const int count = queued_;
    const int pages = pageCount_;
    const bool adds = runAdds_;
    queued_ = 0;
    pageCount_ = 0;
    runAdds_ = false;
    if (!ensureResources()) return;
    for (int i = 0; i < pages; ++i) {
        runtime::GpuTexture* page = pages_[static_cast<size_t>(i)];
        if (!page || !page->valid()) return;
    }
    runtime::GpuContext& context = *stage_.Context;
    if (ring_ + count > MAX_QUADS) ring_ = 0;
    GULPO_ASSERT(count <= MAX_QUADS && ring_ + count <= MAX_QUADS);
    vertexBuffer_->uploadFromVector(vertices_.data(), ring_ * 4, count * 4);
    context.setBlendFactors(state_.source, state_.destination);
    context.setCulling(state_.culling);
    for (int i = 0; i < pages; ++i) {
        context.setSamplerStateAt(i, runtime::TextureWrap::CLAMP, state_.filter, runtime::MipFilter::MIPNONE);
        context.setTextureAt(i, pages_[static_cast<size_t>(i)]);
    }
    context.setProgram(programs_[adds ? 1 : 0][static_cast<size_t>(pages - 1)].get());
    runtime::GpuVertexBuffer* vb = vertexBuffer_.get();
    context.setVertexBufferAt(0, vb, 0, 2);
    context.setVertexBufferAt(1, vb, 2, 2);
    context.setVertexBufferAt(2, vb, 4, 4);
    if (adds) context.setVertexBufferAt(3, vb, 8, 4);
    if (pages > 1) context.setVertexBufferAt(4, vb, 12, 1);
    // In draws of at most DRAW_QUADS quads a software rasteriser sees the
    // quads whole: it cuts longer ones where a quad's two triangles may part.
    for (int first = 0; first < count; first += DRAW_QUADS) {
        context.drawTriangles(*indexBuffer_, (ring_ + first) * 6, std::min(DRAW_QUADS, count - first) * 2);
    }
    // Other programs read at most two attributes and one texture.
    context.setVertexBufferAt(2, nullptr);
    if (adds) context.setVertexBufferAt(3, nullptr);
    if (pages > 1) context.setVertexBufferAt(4, nullptr);
    for (int i = 1; i < pages; ++i) context.setTextureAt(i, nullptr);
    ring_ += count;
    ++drawCalls_;
}

runtime::GpuTexture* KivoBatch::whiteTexture() {
    if (white_ && white_->valid()) return white_.get();
    if (!stage_.Context || stage_.Context->disposed()) return nullptr;
    white_ = stage_.Context->createTexture(1, 1, runtime::TextureFormat::BGRA);
    const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    white_->uploadFromBytes(pixel, 4);
    return white_.get();
}

void KivoBatch::dispose() {
    queued_ = 0;
    pageCount_ = 0;
    white_.reset();
    runAdds_ = false;
    for (auto& withOrWithoutAdd : programs_) {
        for (auto& program : withOrWithoutAdd) program.reset();
    }
    vertexBuffer_.reset();
    indexBuffer_.reset();
}

}  // namespace kivo
