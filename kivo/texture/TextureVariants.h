#pragma once
// The density variants of one stored page image in an asset library: the
// reader keeps the variant that fits this screen and skips the others.

#include <cstdint>
#include <optional>
#include <string>

#include "kivo/texture/TextureSource.h"
#include "runtime/ByteArray.h"

namespace kivo {

class TextureVariants {
public:
    struct Chosen {
        kivo::TextureSource Source;  // none when the count was 0
        double Density = 1;          // density of the chosen variant
    };

    // Reads a u8 variant count and the variants (f32 density, u16 pixel
    // width, u16 pixel height, u32 data length, data). The chosen one is the
    // first whose density is at least KivoUtils::ScreenPixelDensity, else the
    // last. With a source file its data stays in the file (a file loader over
    // the range); otherwise it is copied into a memory loader. `format` is the
    // texture format name ("bgra", "compressed", "compressedAlpha").
    // Raises EOFError when the data runs past the end, and Error("Bad texture
    // variant density") for a density that is not a positive finite number.
    static Chosen read(runtime::ByteArray& bytes, const std::string& format,
                       const std::optional<std::string>& sourceFile);
};

}  // namespace kivo
