#pragma once
// One glyph of a bitmap font: a texture of its font page plus the pen
// advance and the kerning against the characters that may follow it.

#include <map>
#include <memory>
#include <optional>

#include "kivo/texture/KivoTexture.h"

namespace kivo {

class KivoFontCharacter : public KivoTexture {
public:
    using KivoTexture::KivoTexture;

    // Horizontal pen advance after the glyph, logical units.
    double Advance = 0;
    // Following character (one UTF-16 code unit) -> amount added between the
    // two, logical units. Made by the first kerning pair that starts with this
    // glyph; only non-zero amounts are entered.
    std::optional<std::map<char16_t, double>> Kernings;
};

using KivoFontCharacterPtr = std::shared_ptr<KivoFontCharacter>;

}  // namespace kivo
