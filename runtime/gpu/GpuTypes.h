#pragma once
// Small value types of the GPU interface: blend factors, culling, texture
// formats, sampler settings and program stages.

#include <optional>
#include <string_view>

namespace runtime {

enum class BlendFactor {
    ZERO,
    ONE,
    SOURCE_ALPHA,
    ONE_MINUS_SOURCE_ALPHA,
    SOURCE_COLOR,
    ONE_MINUS_SOURCE_COLOR,
    DESTINATION_ALPHA,
    ONE_MINUS_DESTINATION_ALPHA,
    DESTINATION_COLOR,
    ONE_MINUS_DESTINATION_COLOR,
};

// Which faces are dropped. Front faces are wound clockwise on screen.
enum class TriangleFace { NONE, BACK, FRONT, FRONT_AND_BACK };

enum class ProgramType { VERTEX, FRAGMENT };

// Raw 32-bit pixels in memory order B, G, R, A; or ETC2 blocks: RGB8 for
// "compressed", RGBA8 (EAC alpha) for "compressedAlpha".
enum class TextureFormat { BGRA, COMPRESSED, COMPRESSED_ALPHA };

// The texture format named by its text form ("bgra", "compressed",
// "compressedAlpha"); none for any other text.
inline std::optional<TextureFormat> textureFormatFromName(std::string_view name) {
    if (name == "bgra") return TextureFormat::BGRA;
    if (name == "compressed") return TextureFormat::COMPRESSED;
    if (name == "compressedAlpha") return TextureFormat::COMPRESSED_ALPHA;
    return std::nullopt;
}

enum class TextureWrap { CLAMP, REPEAT };
enum class TextureFilter { NEAREST, LINEAR };
enum class MipFilter { MIPNONE, MIPNEAREST, MIPLINEAR };

// Bits of GpuContext::clear's mask.
enum ClearMask : unsigned { CLEAR_COLOR = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4, CLEAR_ALL = 7 };

}  // namespace runtime
