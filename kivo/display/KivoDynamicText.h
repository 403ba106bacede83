#pragma once
// Bitmap text shown as one image per glyph. Every change rebuilds the glyph
// images at once, so a changed string shows on the next frame without
// creating GPU buffers. The glyph images belong to the text and are drawn
// by it; they are not children in the scene graph.

#include <vector>

#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoImage.h"

namespace kivo {

class KivoDynamicText : public KivoBaseText {
public:
    // Raises Error "Passed in a null font" without a font.
    explicit KivoDynamicText(KivoFontPtr font, const std::optional<std::string>& text = std::nullopt,
                             bool smoothing = true);
    ~KivoDynamicText() override;

    void bind() override;
    // Drops the glyph images and lays them out again at once.
    void dispose(bool rebind = false) override;
    void render(const Affine2D& modelView, double orientation) override;

    const std::vector<KivoImagePtr>& glyphs() const { return Glyphs; }

protected:
    void setStage(KivoStage* stage, bool rebind = false) override;
    void placeGlyph(const KivoFontCharacterPtr& glyph, double origin, double x, double y) override;

    std::vector<KivoImagePtr> Glyphs;
};

}  // namespace kivo
