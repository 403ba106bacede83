/*
 * Draws a solid rectangle, either as a quad queued in the stage's shared batch or through its own
 * vertex and index buffers. The buffers exist only after binding to a stage, and drawing demands
 * them on both paths. The corners are baked into the vertices, so a new size rebuilds them, while
 * a new colour touches no GPU resource. Each draw mixes the quad's colour with the vectors its
 * parent stored just before the call.
 */
#include "kivo/display/KivoQuad.h"

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoStage.h"
#include "runtime/Error.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

KivoQuad::KivoQuad(uint32_t width, uint32_t height, uint32_t color) : Width(width), Height(height) { setColor(color); }

KivoQuad::~KivoQuad() = default;

void KivoQuad::setColor(uint32_t rgb) {
    Red = ((rgb >> 16) & 0xFF) / 255.0;
    Green = ((rgb >> 8) & 0xFF) / 255.0;
    Blue = (rgb & 0xFF) / 255.0;
}

void KivoQuad::setSize(double width, double height) {
    if (width == Width && height == Height) return;
    Width = width;
    Height = height;
    // Must come before bind, which returns early while a vertex buffer exists. Off stage the new
    // size simply waits for the next bind.
    dispose();
    if (_stage) bind();
}

void KivoQuad::bind() {
    if (VertBuffer || !_stage) return;
    Program = KivoProgram::getSolidColor(*_stage);
    runtime::GpuContext& context = *_stage->Context;
    const float w = static_cast<float>(Width), h = static_cast<float>(Height);
    const float vertices[] = {0, 0, w, 0, w, h, 0, h};
    // Two triangles share the diagonal from corner 0 to corner 2, so four vertices are enough.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    VertBuffer = context.createVertexBuffer(4, 2);
    VertBuffer->uploadFromVector(vertices, 0, 4);
    IndexBuffer = context.createIndexBuffer(6);
    IndexBuffer->uploadFromVector(indices, 0, 6);
}

void KivoQuad::dispose(bool) {
    VertBuffer.reset();
    IndexBuffer.reset();
}

void KivoQuad::render(const Affine2D& modelView, double orientation) {
    // When drawn by a container, this error is caught in renderChild, which logs it and hides the
    // quad.
    if (!VertBuffer || !IndexBuffer || !_stage || !_stage->Context) throw runtime::Error("Quad has no GPU buffers");
    runtime::GpuContext& context = *_stage->Context;
    auto& mult = ColorMultVector;
    const auto& add = ColorAddVector;
    const double a = mult[3] + add[3];
    const bool blend = a != 1;
    // The orientation passed in covers the ancestors' scales only, so the quad's own are
    // multiplied in here.
    const runtime::TriangleFace culling =
        orientation * _scaleX * _scaleY > 0 ? runtime::TriangleFace::BACK : runtime::TriangleFace::FRONT;
    // Overwrites the accumulated vector in place, which works because renderChild fills it anew
    // before each draw. The result is premultiplied: red 1, multiplier 0.5, addition 0.25 and
    // alpha 0.5 give (0.5 + 0.25) * 0.5 = 0.375.
    mult[0] = (mult[0] * Red + add[0]) * a;
    mult[1] = (mult[1] * Green + add[1]) * a;
    mult[2] = (mult[2] * Blue + add[2]) * a;
    const float colour[4] = {static_cast<float>(mult[0]), static_cast<float>(mult[1]), static_cast<float>(mult[2]),
                             static_cast<float>(mult[3])};
    if (KivoBatch::Enabled) {
        // White texels times the colour give exactly the solid colour program's output.
        KivoBatch& batch = KivoBatch::of(*_stage);
        KivoBatch::State state;
        state.texture = batch.whiteTexture();
        state.filter = runtime::TextureFilter::NEAREST;
        // An opaque colour blended over the scene replaces it exactly, so
        // opaque and translucent quads can share one run.
        if (blend || colour[3] == 1) state.destination = runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA;
        state.culling = culling;
        const float corners[4] = {0, 0, static_cast<float>(Width), static_cast<float>(Height)};
        const float uv[4] = {0, 0, 1, 1};
        const float none[4] = {0, 0, 0, 0};
        batch.addQuad(state, modelView, corners, uv, colour, none);
        return;
    }
    if (_stage->Batch) _stage->Batch->flush();  // queued quads lie below
    context.setBlendFactors(runtime::BlendFactor::ONE,
                            blend ? runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA : runtime::BlendFactor::ZERO);
    context.setCulling(culling);
    float matrix[16];
    modelView.toRegisters(matrix);
    // Context state outlasts a draw call, so a texture or second vertex stream set by an earlier
    // object is unbound here.
    context.setTextureAt(0, nullptr);
    context.setVertexBufferAt(1, nullptr);
    Program = KivoProgram::getSolidColor(*_stage);  // a cheap look-up; survives a context loss
    context.setProgram(Program);
    context.setVertexBufferAt(0, VertBuffer.get(), 0, 2);
    context.setProgramConstants(runtime::ProgramType::VERTEX, 0, matrix, 4);
    context.setProgramConstants(runtime::ProgramType::FRAGMENT, 0, colour, 1);
    context.drawTriangles(*IndexBuffer, 0, 2);
}

bool KivoQuad::touchTest(TouchInfo&, double localX, double localY) {
    // The right and bottom edges are excluded: a quad 100 wide is hit at 0 and 99.9 but not at
    // 100, so quads placed side by side never both claim the shared edge.
    return localX >= 0 && localX < Width && localY >= 0 && localY < Height;
}

std::optional<Rectangle> KivoQuad::getLocalBounds() { return Rectangle{0, 0, Width, Height}; }

}  // namespace kivo
