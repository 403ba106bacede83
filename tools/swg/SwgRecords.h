#pragma once
// Plain records of everything an asset library file holds, in the units
// and encodings of the file: pixels are source pixels, metrics of fonts are
// source pixels of the font's density (except its line height and base,
// which are logical units), texture data is stored as it is
// (SwgWriter::bgraVariant deflates "bgra" pixels).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivo {
class KivoAnimData;
}

namespace swg {

// Texture format codes of the file.
enum TextureFormat : uint8_t { TEXTURE_BGRA = 1, TEXTURE_COMPRESSED = 2, TEXTURE_COMPRESSED_ALPHA = 3 };

// One stored rendering of a page image.
struct TextureVariant {
    float Density = 1;        // pixels per logical unit of this rendering
    uint16_t PixelWidth = 0;  // GPU texture size
    uint16_t PixelHeight = 0;
    std::vector<uint8_t> Data;  // raw DEFLATE of BGRA pixels, or block-compressed data
};

// Nine-slice centre, source pixels relative to the sub-texture's top-left.
struct SliceRect {
    uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct SubTexture {
    std::string Name;
    uint16_t X = 0, Y = 0, Width = 0, Height = 0;
    int16_t OffsetX = 0, OffsetY = 0;
    std::optional<SliceRect> Slice;
};

struct TexturePageRecord {
    std::string Name;
    uint8_t Format = TEXTURE_BGRA;
    bool Transparent = true;
    float Density = 1;                     // source pixels per logical unit
    uint16_t Width = 0, Height = 0;        // page bounds, source pixels
    std::vector<TextureVariant> Variants;  // 1 to 255, finest last is usual
    std::vector<SubTexture> SubTextures;
};

// A glyph of a font page; everything in source pixels.
struct Glyph {
    uint32_t Code = 0;
    uint16_t X = 0, Y = 0, Width = 0, Height = 0;
    int16_t OffsetX = 0, OffsetY = 0;
    int16_t Advance = 0;
};

struct KerningPair {
    uint32_t First = 0, Second = 0;
    int16_t Amount = 0;
};

struct FontPageRecord {
    uint16_t Width = 0, Height = 0;
    std::vector<TextureVariant> Variants;
    std::vector<Glyph> Glyphs;
    std::vector<KerningPair> Kernings;  // pairs whose first glyph is on this page
};

struct FontRecord {
    float Density = 2;  // source pixels per logical unit
    uint8_t Format = TEXTURE_BGRA;
    std::string Name;                // face name
    uint8_t Size = 0;                // logical units
    uint8_t Style = 1;               // 1 normal, 2 bold, 3 italic, 4 bold italic
    float LineHeight = 0, Base = 0;  // logical units
    std::vector<FontPageRecord> Pages;
};

// An animation, written with the engine's own record writer.
struct AnimationRecord {
    std::string Name;
    std::shared_ptr<const kivo::KivoAnimData> Data;
};

struct SoundRecord {
    std::string Name;
    bool Compressed = true;
    std::vector<uint8_t> Mp3;  // when compressed
    // When not compressed: frames of 1 or 2 (left, right) samples.
    bool Stereo = false;
    float SampleRate = 44100;
    std::vector<float> Samples;
};

struct ParticleRecord {
    std::string Name;
    std::string Texture;        // resource name, "library:page.texture" or "page.texture"
    std::string Configuration;  // JSON text
};

struct DataRecord {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

struct LocaleRecord {
    std::string Name;                                          // as it will be matched, e.g. "en-US"
    std::string Parent;                                        // empty for none
    std::vector<std::pair<std::string, std::string>> Strings;  // keys must not be empty
};

struct LibraryRecord {
    uint16_t Version = 1;
    std::vector<TexturePageRecord> TexturePages;
    std::vector<FontRecord> Fonts;
    std::vector<AnimationRecord> Animations;
    std::vector<SoundRecord> Sounds;
    std::vector<ParticleRecord> Particles;
    std::vector<DataRecord> Data;
    std::vector<LocaleRecord> Locales;
};

}  // namespace swg
