#pragma once
// Bitmap text laid out once per bind: every glyph quad is baked into one
// vertex buffer per font page, and each page draws with a single call.
// Any change of text, size, box, fit or alignment releases the buffers; the
// text shows again after the next bind (a direct call or the next
// attachment). Colour changes need no rebuild.

#include <vector>

#include "kivo/display/FontPageBinding.h"
#include "kivo/display/KivoBaseText.h"

namespace runtime {
class GpuProgram;
}

namespace kivo {

class KivoStaticText : public KivoBaseText {
public:
    // Quads one page can hold with 16-bit indices; further glyphs are dropped.
    static constexpr size_t MAX_QUADS_PER_PAGE = 16384;

    // Raises Error "Passed in a null font" without a font.
    explicit KivoStaticText(KivoFontPtr font, const std::optional<std::string>& text = std::nullopt,
                            bool smoothing = true);
    ~KivoStaticText() override;

    void bind() override;
    void dispose(bool rebind = false) override;
    void render(const Affine2D& modelView, double orientation) override;

    // Indexed by font page; empty slots for pages without glyphs.
    const std::vector<FontPageBindingPtr>& bindings() const { return Bindings; }
    runtime::GpuProgram* program() const { return Program; }

protected:
    void placeGlyph(const KivoFontCharacterPtr& glyph, double origin, double x, double y) override;

    runtime::GpuProgram* Program = nullptr;
    std::vector<FontPageBindingPtr> Bindings;

private:
    std::vector<std::vector<float>> PageVertices;  // bind-time scratch, per page
};

}  // namespace kivo
