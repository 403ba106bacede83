#pragma once
// One texture page of a bitmap font: always transparent, its glyphs stored
// under the decimal text of their character codes ('65' for A).
//
// Create pages with std::make_shared, like every texture page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kivo/text/KivoFontCharacter.h"
#include "kivo/texture/KivoTexturePage.h"

namespace kivo {

class KivoFontPage : public KivoTexturePage {
public:
    KivoFontPage(uint32_t index, kivo::TextureSource source, const Rectangle& bounds, double pixelDensity,
                 uint32_t scaleMode = SCALE_HALF, double preScale = 1);

    // The page's position in its font.
    uint32_t Index = 0;

    // A glyph in the next quad slot (source pixels); glyphs have no nine-slice
    // rectangle, so `sliceRect` is ignored. The result is a KivoFontCharacter.
    KivoTexturePtr add(const std::string& name, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       int32_t offsetX = 0, int32_t offsetY = 0,
                       std::optional<Rectangle> sliceRect = std::nullopt) override;
    // `add` with the glyph's own type.
    KivoFontCharacterPtr addCharacter(const std::string& name, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                      int32_t offsetX, int32_t offsetY);
};

using KivoFontPagePtr = std::shared_ptr<KivoFontPage>;

}  // namespace kivo
