// KivoImage: binding to the page, the program choice, plain and nine-slice
// drawing, hit testing and bounds.
#include "kivo/display/KivoImage.h"

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/KivoTexturePage.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

namespace {
// Narrows a quad's corners and texture coordinates to a part of it, given as
// fractions; the same map from one to the other holds inside it.
void trimToVisible(const VisibleArea& part, float corners[4], float uv[4]) {
    // Even i are the x edges (left, right), odd i the y edges (top, bottom), matching the order in
    // corners and uv.
    const float at[4] = {part.left, part.top, part.right, part.bottom};
    // The full ranges are copied first because the loop overwrites corners and uv; without the
    // copies the right edge would be measured from an already moved left edge.
    const float x[2] = {corners[0], corners[2]}, y[2] = {corners[1], corners[3]};
    const float u[2] = {uv[0], uv[2]}, v[2] = {uv[1], uv[3]};
    for (int i = 0; i < 4; ++i) {
        if (at[i] == (i < 2 ? 0.0f : 1.0f)) continue;  // that edge stays exactly where it was
        const bool horizontal = i % 2 == 0;
        const float* c = horizontal ? x : y;
        const float* t = horizontal ? u : v;
        // With x running from 0 to 100, u from 0.5 to 1 and a left fraction of 0.25, the corner
        // moves to 25 and u to 0.625.
        corners[i] = c[0] + at[i] * (c[1] - c[0]);
        uv[i] = t[0] + at[i] * (t[1] - t[0]);
    }
}
}  // namespace

KivoImage::KivoImage(KivoTexturePtr texture, bool smoothing) : Texture(std::move(texture)), Smoothing(smoothing) {
    Use9Slice = Texture && Texture->SliceRect.has_value();
}

KivoImage::~KivoImage() = default;

std::shared_ptr<KivoImage> KivoImage::fromDisplayObject(const std::shared_ptr<runtime::DisplayObject>& obj,
                                                        bool smoothing, std::optional<Rectangle> bounds, double padding,
                                                        std::optional<std::string> quality) {
    auto image = std::make_shared<KivoImage>(KivoTexture::fromDisplayObject(obj, bounds, padding, quality), smoothing);
    // Ownership makes dispose release the whole page as well, which is right here because the
    // texture was rasterised for this image.
    image->TextureOwner = true;
    return image;
}

std::shared_ptr<KivoImage> KivoImage::fromText(const std::string& text, const runtime::TextFormat& format,
                                               bool smoothing) {
    auto image = std::make_shared<KivoImage>(KivoTexture::fromText(text, format), smoothing);
    image->TextureOwner = true;
    return image;
}

void KivoImage::setTexture(KivoTexturePtr texture) {
    Texture = std::move(texture);
    // An image that was not bound stays so; its next bind takes up the new texture. A null texture
    // ends with no binding, and render then returns at once.
    if (TextureBinding) bind();
    // The flag is switched on here but not off again. A later texture without a slice rectangle
    // still draws plain, because render tests both.
    if (Texture && Texture->SliceRect) Use9Slice = true;
}

double KivoImage::width() const { return Texture ? Texture->Width * _scaleX : 0; }
double KivoImage::height() const { return Texture ? Texture->Height * _scaleY : 0; }
void KivoImage::setWidth(double value) {
    // Size is set through the scale: a texture 50 wide asked to be 100 gets a scale of 2. Without
    // a texture the call changes nothing.
    if (Texture) setScaleX(value / Texture->Width);
}
void KivoImage::setHeight(double value) {
    if (Texture) setScaleY(value / Texture->Height);
}

void KivoImage::bind() {
    // The old binding goes first, so an image that has lost its texture or its stage ends up
    // unbound instead of drawing from the former page.
    TextureBinding.reset();
    if (!Texture || !_stage) return;
    TextureBinding = Texture->Page->bind(*_stage);
    pickProgram();
}

void KivoImage::dispose(bool rebind) {
    // On a rebind the owned page is kept, since the bind that follows needs it. On a final dispose
    // the texture pointer is cleared with the page, so a later bind leaves the image without a
    // binding.
    if (TextureOwner && Texture && !rebind) {
        Texture->Page->dispose();
        Texture.reset();
        TextureOwner = false;
    }
    TextureBinding.reset();
}

void KivoImage::pickProgram() {
    const auto& m = ColorMultVector;
    const auto& a = ColorAddVector;
    // Exact comparison is enough, as untouched colours are exactly 1 and 0; the smallest tint
    // moves to a program with the extra term. The stage must be set, because the programs are
    // looked up by it.
    const bool plainMult = m[0] == 1 && m[1] == 1 && m[2] == 1 && m[3] == 1;
    const bool noAdd = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0;
    if (plainMult) Program = noAdd ? KivoProgram::getTextured(*_stage) : KivoProgram::getTexturedAdd(*_stage);
    else Program = noAdd ? KivoProgram::getTexturedMult(*_stage) : KivoProgram::getTexturedMultAdd(*_stage);
}

void KivoImage::render(const Affine2D& modelView, double orientation) {
    KivoTextureBinding* binding = TextureBinding.get();
    if (!binding || !binding->MyTexture || !binding->Indexes || !Texture) return;
    // Both paths show only what the page's buffers were built with.
    if (!binding->holds(Texture->TriangleIndex)) return;
    const KivoTexturePage& page = *Texture->Page;
    auto& mult = ColorMultVector;
    auto& add = ColorAddVector;
    // The combined alpha decides below whether the quad must blend and also scales the colour
    // terms.
    const double a = mult[3] + add[3];
    KivoBatch::State state;
    state.texture = binding->MyTexture.get();
    state.filter = Smoothing ? runtime::TextureFilter::LINEAR : runtime::TextureFilter::NEAREST;
    if (page.SourceTransparent || a != 1) {
        state.source = page.BlendSource;
        state.destination = runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA;
    }
    // Each mirrored axis reverses the winding of the triangles. Orientation carries the ancestors'
    // sign and this object's own scale is added here: 1 with scales -1 and 1 gives -1, so the
    // culled face changes from BACK to FRONT.
    state.culling = orientation * _scaleX * _scaleY > 0 ? runtime::TriangleFace::BACK : runtime::TriangleFace::FRONT;
    // The members themselves are scaled, so they must be filled afresh before every render. Drawn
    // twice from the same vectors at alpha 0.5, a red of 1 would become 0.5 and then 0.25.
    for (size_t i = 0; i < 3; ++i) {
        mult[i] *= a;
        add[i] *= a;
    }
    // This comes after the scaling, since the scaled values decide the choice. The batch path does
    // not use Program but still keeps program() up to date.
    pickProgram();
    // Multiply terms come first and add terms second, so colours + 4 is the start of the add
    // terms.
    const float colours[8] = {float(mult[0]), float(mult[1]), float(mult[2]), float(mult[3]),
                              float(add[0]),  float(add[1]),  float(add[2]),  float(add[3])};
    const bool slices = Use9Slice && Texture->SliceRect;
    if (KivoBatch::Enabled) {
        KivoBatch& batch = KivoBatch::of(*_stage);
        if (slices) {
            drawSlices(modelView, colours, &batch, state);
            return;
        }
        const KivoTexture& t = *Texture;
        float corners[4] = {float(t.OffsetX), float(t.OffsetY), float(t.OffsetX + double(t.Width)),
                            float(t.OffsetY + double(t.Height))};
        float uv[4] = {float(t.MinU), float(t.MinV), float(t.MaxU), float(t.MaxV)};
        // The margins are trimmed only for this blend; in any other state the quad is drawn whole.
        if (state.destination == runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA && !t.Visible.whole()) {
            // Over what is drawn, clear margins change nothing: leave them out.
            if (t.Visible.empty()) return;
            trimToVisible(t.Visible, corners, uv);
        }
        batch.addQuad(state, modelView, corners, uv, colours, colours + 4);
        return;
    }
    // Quads still queued in the batch belong beneath this image, so they must reach the context
    // before it draws directly.
    if (_stage->Batch) _stage->Batch->flush();
    runtime::GpuContext& context = *_stage->Context;
    context.setBlendFactors(state.source, state.destination);
    context.setCulling(state.culling);
    context.setSamplerStateAt(0, runtime::TextureWrap::CLAMP, state.filter, runtime::MipFilter::MIPNONE);
    context.setProgram(Program);
    context.setTextureAt(0, state.texture);
    context.setVertexBufferAt(0, binding->Vertexes.get(), 0, 2);
    context.setVertexBufferAt(1, binding->Vertexes.get(), 2, 2);
    context.setProgramConstants(runtime::ProgramType::FRAGMENT, 0, colours, 2);
    // The slices share all the context state set above; between them only the vertex constants
    // change.
    if (slices) {
        drawSlices(modelView, colours, nullptr, state);
        return;
    }
    float registers[16];
    modelView.toRegisters(registers);
    context.setProgramConstants(runtime::ProgramType::VERTEX, 0, registers, 4);
    context.drawTriangles(*binding->Indexes, Texture->TriangleIndex, 2);
}

// Slices are laid out in unscaled units at the scaled size: the object's
// own scale is taken out and the middle row and column stretch instead.
void KivoImage::drawSlices(const Affine2D& modelView, const float* colours, KivoBatch* batch,
                           const KivoBatch::State& state) {
    // The caller has checked that SliceRect is present. Both scales must be nonzero because they
    // are divided by; the base class clears canRender when either is 0.
    const KivoTexture& t = *Texture;
    const Rectangle& sr = *t.SliceRect;
    const double sx = _scaleX, sy = _scaleY;
    const Affine2D m = modelView * Affine2D::scale(1 / sx, 1 / sy);
    // For a texture 30 wide with a middle of 10 and a scale of 2, the borders keep 20 and the
    // middle gets 60 - 20 = 40, so kW is 4. The columns then start at 0, 10 and 50.
    double stretchW = t.Width * sx - (t.Width - sr.width);
    double stretchH = t.Height * sy - (t.Height - sr.height);
    // When the borders alone exceed the scaled size, the middle is dropped and the borders meet
    // unshrunk. In the same texture at scale 0.5, 15 - 20 is clamped to 0 and the image stays 20
    // wide.
    if (stretchW <= 0) stretchW = 0;
    if (stretchH <= 0) stretchH = 0;
    const double kW = sr.width > 0 ? stretchW / sr.width : 0, kH = sr.height > 0 ? stretchH / sr.height : 0;
    const double xs[3] = {0, sr.x, sr.x + stretchW}, kx[3] = {1, kW, 1};
    const double ys[3] = {0, sr.y, sr.y + stretchH}, ky[3] = {1, kH, 1};
    for (int i = 0; i < 9; ++i) {
        // Slices are stored row by row: index 5 is the right column of the middle row.
        const int col = i % 3, row = i / 3;
        if ((col == 1 && stretchW <= 0) || (row == 1 && stretchH <= 0)) continue;
        const KivoTexture* slice = t.SliceTextures[static_cast<size_t>(i)];
        if (!slice) continue;
        // The stretch applies in the slice's own space before the move, so it does not shift where
        // the slice starts.
        const Affine2D placed = m * Affine2D::translation(xs[col], ys[row]) * Affine2D::scale(kx[col], ky[row]);
        if (batch) {
            const float corners[4] = {0, 0, float(slice->Width), float(slice->Height)};
            const float uv[4] = {float(slice->MinU), float(slice->MinV), float(slice->MaxU), float(slice->MaxV)};
            batch->addQuad(state, placed, corners, uv, colours, colours + 4);
            continue;
        }
        float registers[16];
        placed.toRegisters(registers);
        runtime::GpuContext& context = *_stage->Context;
        context.setProgramConstants(runtime::ProgramType::VERTEX, 0, registers, 4);
        context.drawTriangles(*TextureBinding->Indexes, slice->TriangleIndex, 2);
    }
}

bool KivoImage::touchTest(TouchInfo&, double localX, double localY) {
    if (!Texture) return false;
    const double x0 = Texture->OffsetX, y0 = Texture->OffsetY;
    // The right and bottom edges are outside, so two images that share an edge are not both hit on
    // it.
    return localX >= x0 && localX < x0 + Texture->Width && localY >= y0 && localY < y0 + Texture->Height;
}

std::optional<Rectangle> KivoImage::getLocalBounds() {
    if (!Texture) return std::nullopt;
    return Rectangle{double(Texture->OffsetX), double(Texture->OffsetY), double(Texture->Width),
                     double(Texture->Height)};
}

}  // namespace kivo
