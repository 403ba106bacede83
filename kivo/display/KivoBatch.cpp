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
int KivoBatch::MaxPages = KivoBatch::PAGE_SLOTS;

namespace {
const char* kVertex =
    "#version 300 es\nprecision highp float;\n"
    "in vec4 va0;\nin vec4 va1;\nin vec4 va2;\nin vec4 va3;\n"
    "out vec2 uv;\nout vec4 mult;\nout vec4 add;\n"
    "void main() { uv = va1.xy; mult = va2; add = va3; gl_Position = vec4(va0.xy, 0.0, 1.0); }\n";
const char* kFragment =
    "#version 300 es\nprecision highp float;\n"
    "uniform sampler2D fs0;\nin vec2 uv;\nin vec4 mult;\nin vec4 add;\nout vec4 color;\n"
    "void main() { vec4 m = texture(fs0, uv) * mult; color = m + add * m.a; }\n";
// The same, with the texture chosen per vertex from `pages` pages.
const char* kPagesVertex =
    "#version 300 es\nprecision highp float;\n"
    "in vec4 va0;\nin vec4 va1;\nin vec4 va2;\nin vec4 va3;\nin vec4 va4;\n"
    "out vec2 uv;\nout vec4 mult;\nout vec4 add;\nflat out int page;\n"
    "void main() { uv = va1.xy; mult = va2; add = va3; page = int(va4.x);\n"
    "  gl_Position = vec4(va0.xy, 0.0, 1.0); }\n";
std::string pagesFragment(int pages) {
    std::string samplers;
    std::string choice;
    for (int i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i);
        samplers += "uniform sampler2D fs" + n + ";\n";
        if (i + 1 < pages) {
            choice +=
                std::string(i == 0 ? "  if" : "  else if") + " (page == " + n + ") t = texture(fs" + n + ", uv);\n";
        } else {
            choice += "  else t = texture(fs" + n + ", uv);\n";
        }
    }
    return "#version 300 es\nprecision highp float;\n" + samplers +
           "in vec2 uv;\nin vec4 mult;\nin vec4 add;\nflat in int page;\nout vec4 color;\n"
           "void main() {\n  vec4 t;\n" +
           choice + "  vec4 m = t * mult; color = m + add * m.a; }\n";
}
}  // namespace

KivoBatch::KivoBatch(KivoStage& stage) : stage_(stage) {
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
    const bool pagesValid = std::all_of(pagesPrograms_.begin(), pagesPrograms_.end(),
                                        [](const auto& program) { return program && program->valid(); });
    if (program_ && program_->valid() && pagesValid && vertexBuffer_->valid() && indexBuffer_->valid()) return true;
    program_ = context->createProgram();
    program_->upload(kVertex, kFragment);
    for (size_t i = 0; i < pagesPrograms_.size(); ++i) {
        pagesPrograms_[i] = context->createProgram();
        pagesPrograms_[i]->upload(kPagesVertex, pagesFragment(static_cast<int>(i) + 2));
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
    if (pageCount_ >= std::clamp(MaxPages, 1, PAGE_SLOTS)) return -1;
    pages_[static_cast<size_t>(pageCount_)] = texture;
    return pageCount_++;
}

void KivoBatch::addQuad(const State& state, const Affine2D& matrix, const float corners[4], const float uv[4],
                        const float mult[4], const float add[4]) {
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
    float* out = vertices_.data() + static_cast<size_t>(queued_) * 4 * FLOATS_PER_VERTEX;
    // Corners in drawing order: top-left, top-right, bottom-right, bottom-left.
    const float xs[4] = {corners[0], corners[2], corners[2], corners[0]};
    const float ys[4] = {corners[1], corners[1], corners[3], corners[3]};
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    for (int i = 0; i < 4; ++i) {
        out[0] = matrix.mapX(xs[i], ys[i]);
        out[1] = matrix.mapY(xs[i], ys[i]);
        out[2] = us[i];
        out[3] = vs[i];
        for (int k = 0; k < 4; ++k) {
            out[4 + k] = mult[k];
            out[8 + k] = add[k];
        }
        out[12] = static_cast<float>(page);
        out += FLOATS_PER_VERTEX;
    }
    ++queued_;
}

void KivoBatch::flush() {
    if (queued_ == 0) return;
    const int count = queued_;
    const int pages = pageCount_;
    queued_ = 0;
    pageCount_ = 0;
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
    context.setProgram(pages > 1 ? pagesPrograms_[static_cast<size_t>(pages - 2)].get() : program_.get());
    runtime::GpuVertexBuffer* vb = vertexBuffer_.get();
    context.setVertexBufferAt(0, vb, 0, 2);
    context.setVertexBufferAt(1, vb, 2, 2);
    context.setVertexBufferAt(2, vb, 4, 4);
    context.setVertexBufferAt(3, vb, 8, 4);
    if (pages > 1) context.setVertexBufferAt(4, vb, 12, 1);
    context.drawTriangles(*indexBuffer_, ring_ * 6, count * 2);
    // Other programs read at most two attributes and one texture.
    context.setVertexBufferAt(2, nullptr);
    context.setVertexBufferAt(3, nullptr);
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
    program_.reset();
    for (auto& program : pagesPrograms_) program.reset();
    vertexBuffer_.reset();
    indexBuffer_.reset();
}

}  // namespace kivo
