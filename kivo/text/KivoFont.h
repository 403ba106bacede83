#pragma once
// A bitmap font: glyph pictures on one or more font pages plus the metrics
// that lay text out (advance, kerning, line height, baseline), all in
// logical units. Fonts are built from BMFont XML descriptors or from the
// packed font record of an asset library, and every font built is entered
// in one process-wide registry under a name made of face, style and size
// ("chalkboardse-bold63").
//
// Fonts live in std::shared_ptr; the registry holds one reference.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kivo/text/KivoFontCharacter.h"
#include "kivo/text/KivoFontPage.h"
#include "kivo/texture/TextureSource.h"

namespace runtime {
class ByteArray;
struct XmlElement;
}  // namespace runtime

namespace kivo {

class KivoStage;
class KivoFont;
using KivoFontPtr = std::shared_ptr<KivoFont>;

// A BMFont XML descriptor: its text, an already parsed document, or an
// embedded resource (a function giving the text).
struct FontDescriptor {
    using Value = std::variant<std::string, std::shared_ptr<const runtime::XmlElement>, std::function<std::string()>>;
    FontDescriptor(std::string text) : value(std::move(text)) {}
    FontDescriptor(const char* text) : value(std::string(text)) {}
    FontDescriptor(std::shared_ptr<const runtime::XmlElement> document) : value(std::move(document)) {}
    FontDescriptor(std::function<std::string()> resource) : value(std::move(resource)) {}
    Value value;
};

class KivoFont : public std::enable_shared_from_this<KivoFont> {
public:
    // Every registered font by registry name.
    static std::map<std::string, KivoFontPtr> Registry;

    std::string Name;    // face name
    uint32_t Size = 0;   // nominal size, logical units
    uint32_t Style = 1;  // TextStyleData::NORMAL .. BOLD_ITALIC
    double LineHeight = 0;
    double Base = 0;  // baseline below the top of a line
    std::string RegistryName;

    struct CleanName {
        std::string face;
        bool bold = false;
        bool italic = false;
    };

    // Lower-cased face without spaces, the style suffix of the flags, the size.
    static std::string makeRegistryName(std::string_view face, int32_t size, bool bold = false, bool italic = false);
    // Lower-cased face without spaces and "-", the style suffix, the size.
    static std::string makeRegistryNameStyle(std::string_view face, int32_t size, uint32_t style);
    // Descriptor face names: lower-cased, without spaces, "_" and "-", with
    // trailing "regular", "bold" and "italic" taken off (and noted). None for
    // an empty or missing name.
    static std::optional<CleanName> cleanupFontName(const std::optional<std::string_view>& face);

    // Builds and registers a font from descriptors, descriptor i with page
    // image i, metrics divided by `pixelDensity`. Raises Error "Mismatched
    // font arrays" for lists of different lengths, SyntaxError "Malformed font
    // descriptor: ..." for XML that does not parse, and Error for a descriptor
    // without a common element, a first descriptor without a face, no
    // descriptors at all, or a density that is not positive. Nothing is
    // registered when it raises.
    static KivoFontPtr fromFNT(const FontDescriptor& descriptor, kivo::TextureSource image, double pixelDensity = 2);
    static KivoFontPtr fromFNTs(const std::vector<FontDescriptor>& descriptors,
                                const std::vector<kivo::TextureSource>& images, double pixelDensity = 2);
    // Reads one packed font record at the buffer's position and registers the
    // font; the buffer is left after the record. With `sourceFile` the page
    // images stay in that file and are read when bound. Raises EOFError
    // "Truncated font record" when the record runs past the end, Error for a
    // density that is not positive.
    static KivoFontPtr fromBytes(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile = {});
    // Every registry name, in UTF-16 code-unit order.
    static std::vector<std::string> getFontList();

    // Binds every page to the stage; once all have reported, onBound(true
    // when all got their texture). Pages already bound to this stage report
    // at once (with whether they hold a texture), and a font without pages
    // reports at once, so the callback always runs exactly once.
    void bind(KivoStage& stage, std::function<void(bool)> onBound = nullptr);

    // The glyph of one character (one UTF-16 code unit), or none.
    const KivoFontCharacterPtr& getCharacterTexture(char16_t character) const;
    // The same for a one-character UTF-8 string; none for anything longer.
    const KivoFontCharacterPtr& getCharacterTexture(std::string_view character) const;
    uint32_t getNumPages() const { return static_cast<uint32_t>(Pages.size()); }
    // The page at that index, or none past the end.
    KivoFontPagePtr getPage(uint32_t index) const;
    // Removes this font's entry from the registry (when it is still this
    // font's); the font and its pages stay usable.
    void unregister();

private:
    KivoFontPage& addPage(kivo::TextureSource source, const Rectangle& bounds, double density, uint32_t scaleMode,
                          double preScale);
    void enter(char16_t character, KivoFontCharacterPtr glyph);
    void addKerning(uint32_t first, uint32_t second, double amount);
    void registerFont();
    void readDescriptor(const runtime::XmlElement& document, size_t index, kivo::TextureSource image, double density);

    std::vector<KivoFontPagePtr> Pages;
    std::unordered_map<char16_t, KivoFontCharacterPtr> CharacterLookup;
};

}  // namespace kivo
