#pragma once
// A named sub-texture of a texture page: its rectangle in page pixels, its
// size and registration offset in logical units, its texture coordinates,
// its quad slot in the page's shared buffers and, for nine-slice art, its
// centre rectangle and nine slice textures.
//
// Textures live inside their page; a KivoTexturePtr handed out by the page
// keeps the whole page alive.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kivo/Rectangle.h"
#include "kivo/texture/TextureSource.h"
#include "kivo/texture/VisibleArea.h"

namespace runtime {
class DisplayObject;
struct TextFormat;
}  // namespace runtime

namespace kivo {

class KivoTexturePage;
class KivoTexture;
using KivoTexturePtr = std::shared_ptr<KivoTexture>;

class KivoTexture {
public:
    // All values in source pixels of the page's area.
    KivoTexture(KivoTexturePage* page, uint32_t x = 0, uint32_t y = 0, uint32_t width = 0, uint32_t height = 0,
                int32_t offsetX = 0, int32_t offsetY = 0, std::optional<Rectangle> sliceRect = std::nullopt);
    // Glyphs of fonts derive from textures and live in the page's list of them.
    virtual ~KivoTexture() = default;

    KivoTexturePage* Page = nullptr;
    int32_t TriangleIndex = 0;
    int32_t PixelX = 0, PixelY = 0, PixelWidth = 0, PixelHeight = 0;
    uint32_t Width = 0, Height = 0;
    int32_t OffsetX = 0, OffsetY = 0;
    double MinU = 0, MinV = 0, MaxU = 1, MaxV = 1;
    std::optional<Rectangle> SliceRect;
    std::array<KivoTexture*, 9> SliceTextures{};
    // What of the rectangle can show anything, learnt when the page's pixels
    // are uploaded; the whole rectangle until then.
    VisibleArea Visible;

    static KivoTexturePtr fromAnything(const TextureSource& source, const Rectangle& bounds, bool transparent = true,
                                       double pixelDensity = 1, int32_t offsetX = 0, int32_t offsetY = 0,
                                       std::optional<std::string> quality = std::nullopt);
    static KivoTexturePtr fromDisplayObject(const std::shared_ptr<runtime::DisplayObject>& obj,
                                            std::optional<Rectangle> bounds = std::nullopt, double padding = 0,
                                            std::optional<std::string> quality = std::nullopt);
    static KivoTexturePtr fromText(const std::string& text, const runtime::TextFormat& format);
};

}  // namespace kivo
