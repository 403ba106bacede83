// KivoStaticText: baking glyph quads into per-page buffers and drawing them.
#include "kivo/display/KivoStaticText.h"

#include <algorithm>

#include "kivo/KivoProgram.h"
#include "kivo/display/KivoBatch.h"
#include "kivo/display/KivoStage.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuVertexBuffer.h"

namespace kivo {

KivoStaticText::KivoStaticText(KivoFontPtr font, const std::optional<std::string>& text, bool smoothing)
    : KivoBaseText(std::move(font), text, smoothing, true) {}

KivoStaticText::~KivoStaticText() = default;

// Appends one glyph quad to the scratch list of its font page; bind() clears the lists, has the
// layout fill them through this override, and uploads them. A glyph without a page is skipped
// before its index is read.
void KivoStaticText::placeGlyph(const KivoFontCharacterPtr& glyph, double origin, double x, double y) {
    const KivoFontCharacter& g = *glyph;
    if (!g.Page) return;
    const uint32_t index = static_cast<const KivoFontPage*>(g.Page)->Index;
    // Grows the outer list before the reference below is taken, since a resize may move the inner
    // vectors. Pages passed over get empty lists, which bind() skips.
    if (index >= PageVertices.size()) PageVertices.resize(index + 1);
    std::vector<float>& v = PageVertices[index];
    if (v.size() / 16 >= MAX_QUADS_PER_PAGE) return;
    // Glyph offsets and sizes are in font units, scaled by FontScale and then TextScale; origin is
    // added unscaled and shifts only the horizontal edges. With origin 10, x 5, OffsetX 2, Width
    // 8, FontScale 0.5 and TextScale 2, left is 10 + (5 + 1) * 2 = 22 and right is 10 + (5 + 5) *
    // 2 = 30.
    const double left = origin + (x + g.OffsetX * FontScale) * TextScale;
    const double right = origin + (x + (g.OffsetX + double(g.Width)) * FontScale) * TextScale;
    const double top = (y + g.OffsetY * FontScale) * TextScale;
    const double bottom = (y + (g.OffsetY + double(g.Height)) * FontScale) * TextScale;
    // Four vertices of x, y, u, v, going round from left/top to left/bottom. The index pattern in
    // bind() relies on this corner order.
    const float quad[16] = {float(left),   float(top),    float(g.MinU), float(g.MinV), float(right),  float(top),
                            float(g.MaxU), float(g.MinV), float(right),  float(bottom), float(g.MaxU), float(g.MaxV),
                            float(left),   float(bottom), float(g.MinU), float(g.MaxV)};
    v.insert(v.end(), quad, quad + 16);
}

// Lays the text out again and replaces all buffers. The old bindings go first, so each early
// return leaves render() with no glyphs to draw. The layout runs even without a stage or context;
// only its vertices are thrown away then.
void KivoStaticText::bind() {
    Bindings.clear();
    PageVertices.clear();
    placeGlyphs(true);
    if (!_stage || !_stage->Context) {
        PageVertices.clear();
        return;
    }
    size_t most = 0;
    for (const auto& v : PageVertices) most = std::max(most, v.size() / 16);
    if (most == 0) return;
    // One index list for the fullest page, shared by all pages.
    std::vector<uint16_t> indices(most * 6);
    for (size_t k = 0; k < most; ++k) {
        // At the cap of 16384 quads the last base is 4 * 16383 = 65532 and its last corner 65535,
        // the highest value an index can hold.
        const auto base = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(6 * k));
    }
    runtime::GpuContext& context = *_stage->Context;
    // Slots match font page numbers, so a page without glyphs, or one the font does not return,
    // stays as a null entry that render() steps over.
    Bindings.resize(PageVertices.size());
    for (size_t p = 0; p < PageVertices.size(); ++p) {
        const int quads = static_cast<int>(PageVertices[p].size() / 16);
        if (quads == 0) continue;
        KivoFontPagePtr page = Font->getPage(static_cast<uint32_t>(p));
        if (!page) continue;
        auto binding = std::make_shared<FontPageBinding>();
        binding->PageBinding = page->bind(*_stage);
        if (binding->PageBinding) binding->PageTexture = binding->PageBinding->MyTexture;
        binding->VertBuffer = context.createVertexBuffer(quads * 4, 4);
        binding->VertBuffer->uploadFromVector(PageVertices[p].data(), 0, quads * 4);
        binding->IndexBuffer = context.createIndexBuffer(quads * 6);
        // Only the front part of the shared list is uploaded: a page with 3 quads takes 12
        // vertices, 18 indices and 6 triangles.
        binding->IndexBuffer->uploadFromVector(indices.data(), 0, quads * 6);
        binding->NumTris = quads * 2;
        Bindings[p] = std::move(binding);
    }
    PageVertices.clear();
}

// The flag makes no difference here: the bindings are released either way, and the text needs
// another bind() to show. Program is a borrowed pointer, so it is only forgotten; render() picks
// one again on each draw.
void KivoStaticText::dispose(bool) {
    Bindings.clear();
    Program = nullptr;
}

void KivoStaticText::render(const Affine2D& modelView, double orientation) {
    if (!_stage || !_stage->Context) return;
    const auto& objectMult = ColorMultVector;
    const auto& objectAdd = ColorAddVector;
    const double a = objectMult[3] + objectAdd[3];
    // A negative scale on one axis mirrors the quads and reverses their winding. Flipping the sign
    // here makes the culling below keep the side that now faces the viewer; two negative scales
    // cancel out.
    orientation *= _scaleX * _scaleY;
    // Drawn before the check for bindings, so a text with no glyphs still gets its background.
    drawBackground(modelView, orientation);
    if (Bindings.empty()) return;
    if (_stage->Batch) _stage->Batch->flush();  // queued quads and the background lie below

    runtime::GpuContext& context = *_stage->Context;
    context.setBlendFactors(runtime::BlendFactor::ONE, runtime::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    context.setCulling(orientation > 0 ? runtime::TriangleFace::BACK : runtime::TriangleFace::FRONT);
    // Blending expects premultiplied colour, so red, green and blue are multiplied by the combined
    // alpha a, while the fourth value stays as it is.
    const double mult[4] = {objectMult[0] * TextColorRed * a, objectMult[1] * TextColorGreen * a,
                            objectMult[2] * TextColorBlue * a, objectMult[3]};
    const double add[4] = {objectAdd[0] * a, objectAdd[1] * a, objectAdd[2] * a, objectAdd[3]};
    // Picks the simplest program that gives the right result. White text with multipliers of 1 and
    // additions of 0 has a = 1, so it uses the plain textured program; halving the alpha
    // multiplier makes mult 0.5 throughout and selects the multiplying one.
    const bool plainMult = mult[0] == 1 && mult[1] == 1 && mult[2] == 1 && mult[3] == 1;
    const bool noAdd = add[0] == 0 && add[1] == 0 && add[2] == 0 && add[3] == 0;
    if (plainMult) Program = noAdd ? KivoProgram::getTextured(*_stage) : KivoProgram::getTexturedAdd(*_stage);
    else Program = noAdd ? KivoProgram::getTexturedMult(*_stage) : KivoProgram::getTexturedMultAdd(*_stage);
    context.setSamplerStateAt(0, runtime::TextureWrap::CLAMP,
                              Smoothing ? runtime::TextureFilter::LINEAR : runtime::TextureFilter::NEAREST,
                              runtime::MipFilter::MIPNONE);
    context.setProgram(Program);
    float registers[16];
    modelView.toRegisters(registers);
    context.setProgramConstants(runtime::ProgramType::VERTEX, 0, registers, 4);
    const float colours[8] = {float(mult[0]), float(mult[1]), float(mult[2]), float(mult[3]),
                              float(add[0]),  float(add[1]),  float(add[2]),  float(add[3])};
    context.setProgramConstants(runtime::ProgramType::FRAGMENT, 0, colours, 2);
    for (const FontPageBindingPtr& binding : Bindings) {
        if (!binding) continue;
        // A page whose pixels were still on their way at bind time shows once they arrive.
        if (!binding->PageTexture && binding->PageBinding) binding->PageTexture = binding->PageBinding->MyTexture;
        if (!binding->PageTexture) continue;
        context.setTextureAt(0, binding->PageTexture.get());
        // Both streams read the same buffer: position from the first two floats of each vertex,
        // texture coordinates from the next two.
        context.setVertexBufferAt(0, binding->VertBuffer.get(), 0, 2);
        context.setVertexBufferAt(1, binding->VertBuffer.get(), 2, 2);
        context.drawTriangles(*binding->IndexBuffer, 0, binding->NumTris);
    }
}

}  // namespace kivo
