/*
 * Builds a font's texture page as a transparent one and routes both ways of adding a picture
 * through addCharacter, so every glyph added by them is a KivoFontCharacter with its own advance
 * and kerning.
 */
#include "kivo/text/KivoFontPage.h"

namespace kivo {

KivoFontPage::KivoFontPage(uint32_t index, kivo::TextureSource source, const Rectangle& bounds, double pixelDensity,
                           uint32_t scaleMode, double preScale)
    : KivoTexturePage(std::move(source), bounds, true, pixelDensity, nullptr, scaleMode, preScale), Index(index) {}

KivoTexturePtr KivoFontPage::add(const std::string& name, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 int32_t offsetX, int32_t offsetY, std::optional<Rectangle>) {
    return addCharacter(name, x, y, width, height, offsetX, offsetY);
}

KivoFontCharacterPtr KivoFontPage::addCharacter(const std::string& name, uint32_t x, uint32_t y, uint32_t width,
                                                uint32_t height, int32_t offsetX, int32_t offsetY) {
    // The downcasts hold because the object handed to `place` was created as a KivoFontCharacter
    // on this very line.
    auto* glyph = static_cast<KivoFontCharacter*>(
        place(name, std::make_unique<KivoFontCharacter>(this, x, y, width, height, offsetX, offsetY)));
    return std::static_pointer_cast<KivoFontCharacter>(share(glyph));
}

}  // namespace kivo
