// KivoFont:
//   - registry names and face-name cleanup
//   - fonts from BMFont XML descriptors
//   - fonts from the packed record of an asset library
//   - the registry, glyph look-ups, binding to a stage
#include "kivo/text/KivoFont.h"

#include <algorithm>
#include <cmath>

#include "kivo/data/TextStyleData.h"
#include "kivo/display/KivoStage.h"
#include "kivo/texture/BindCompletion.h"
#include "kivo/texture/TextureVariants.h"
#include "qob/Value.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/xml/XmlDocument.h"

namespace kivo {

// Builds bitmap fonts from BMFont XML or from packed binary records and serves their glyphs by
// UTF-16 code unit. Both builders follow the same path: make an empty font, add a page, let the
// page create its glyphs, enter those in CharacterLookup, then hang kerning amounts on the glyphs
// already entered. Registration is the last step, so an exception during reading leaves this
// shared map unchanged. The map's reference keeps a font alive until unregister or a later font of
// the same name removes it. Binding is separate and hands each page to the stage through one
// shared completion.
std::map<std::string, KivoFontPtr> KivoFont::Registry;

namespace {

// Works byte by byte and lowers only A to Z, so the bytes of multi-byte UTF-8 characters pass
// through unchanged. For the same reason `removed` must hold ASCII characters only.
std::string lowerWithout(std::string_view text, std::string_view removed) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (removed.find(c) != std::string_view::npos) continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// The length test comes first because the unsigned subtraction after it would wrap for a name
// shorter than the suffix. The match is case-sensitive, so the name must already be lower-cased.
bool takeSuffix(std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    name.resize(name.size() - suffix.size());
    return true;
}

// Lenient integer text: leading white space, a sign, "0x" for hexadecimal,
// digits up to the first other character. No digits give 0; values beyond
// 32 bits wrap, as every int store does.
int32_t parseInt(const std::string* text) {
    // A missing attribute arrives here as null and counts as 0, which lets readDescriptor pass
    // attribute look-ups straight in.
    if (!text) return 0;
    const std::string& s = *text;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint32_t radix = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        radix = 16;
        i += 2;
    }
    // Accumulating unsigned makes overflow wrap instead of being undefined, and the sign is
    // applied at the end by subtracting from 0. "-12px" stops at 'p' with 12 and gives -12; "0x1F"
    // gives 1 * 16 + 15 = 31.
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else break;
        value = value * radix + digit;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// A u32 store of a real: truncated toward zero, wrapped modulo 2^32.
uint32_t toUint32(double v) {
    if (!std::isfinite(v)) return 0;
    // fmod runs first so that the value fits in int64_t before the cast; converting a larger
    // double would be undefined. Going through the signed type also makes negatives wrap: -1.5
    // truncates to -1 and becomes 4294967295.
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(std::fmod(v, 4294967296.0))));
}

// The one character a code stands for: its low 16 bits as one code unit.
char16_t characterOf(uint32_t code) { return static_cast<char16_t>(code & 0xFFFF); }

// Codes outside 1 to 3 are not rejected here. fromBytes reads the code once per record and hands
// the resulting name to TextureVariants::read for every page.
std::string textureFormatName(uint8_t code) {
    switch (code) {
        case 1: return "bgra";
        case 2: return "compressed";
        case 3: return "compressedAlpha";
        default: return "";
    }
}

// Metrics are divided by the density, so both builders call this before their first division. The
// isfinite test also catches NaN, which would slip through the comparison with 0.
void requireDensity(double density, const char* message) {
    if (!std::isfinite(density) || density <= 0) throw runtime::ArgumentError(message);
}

// One empty pointer with static lifetime, so the glyph look-ups can return a reference even when
// there is no glyph.
const KivoFontCharacterPtr noGlyph;

}  // namespace

// ---- names ------------------------------------------------------------------------

std::string KivoFont::makeRegistryName(std::string_view face, int32_t size, bool bold, bool italic) {
    // Only spaces are removed here, so a "-" in the face stays in the name. Registry keys come
    // from makeRegistryNameStyle, which drops it: "My-Face" starts as "my-face" here and as
    // "myface" there.
    const uint32_t style = bold && italic ? TextStyleData::BOLD_ITALIC
                           : bold         ? TextStyleData::BOLD
                           : italic       ? TextStyleData::ITALIC
                                          : TextStyleData::NORMAL;
    return lowerWithout(face, " ") + TextStyleData::getStyleString(style) + std::to_string(size);
}

std::string KivoFont::makeRegistryNameStyle(std::string_view face, int32_t size, uint32_t style) {
    return lowerWithout(face, " -") + TextStyleData::getStyleString(style) + std::to_string(size);
}

std::optional<KivoFont::CleanName> KivoFont::cleanupFontName(const std::optional<std::string_view>& face) {
    if (!face || face->empty()) return std::nullopt;
    CleanName clean;
    clean.face = lowerWithout(*face, " _-");
    // Suffixes are taken off until none matches, so their order and number don't matter. "My Face
    // Bold-Italic" becomes "myfacebolditalic", loses "italic", then "bold", and ends as "myface"
    // with both flags set.
    while (true) {
        if (takeSuffix(clean.face, "regular")) continue;
        if (takeSuffix(clean.face, "bold")) clean.bold = true;
        else if (takeSuffix(clean.face, "italic")) clean.italic = true;
        else break;
    }
    return clean;
}

// ---- building -------------------------------------------------------------------

KivoFontPage& KivoFont::addPage(kivo::TextureSource source, const Rectangle& bounds, double density, uint32_t scaleMode,
                                double preScale) {
    // The page's index is the list size before the push, so it equals its position in Pages. The
    // returned reference points at the page object, not at the vector slot, and stays valid when
    // Pages grows.
    Pages.push_back(std::make_shared<KivoFontPage>(static_cast<uint32_t>(Pages.size()), std::move(source), bounds,
                                                   density, scaleMode, preScale));
    return *Pages.back();
}

// A repeated character replaces the earlier glyph, so the last one read wins, across pages too.
// Codes above 0xFFFF have been cut to 16 bits by then: 0x10041 lands in the slot of 0x41, "A".
void KivoFont::enter(char16_t character, KivoFontCharacterPtr glyph) { CharacterLookup[character] = std::move(glyph); }

// The amount is stored on the first glyph under the second character, so the first glyph must
// already be entered, while the second need not exist. A zero amount adds no entry and leaves one
// stored earlier for the pair as it is.
void KivoFont::addKerning(uint32_t first, uint32_t second, double amount) {
    auto it = CharacterLookup.find(characterOf(first));
    if (it == CharacterLookup.end()) return;  // no glyph to kern against
    KivoFontCharacter& glyph = *it->second;
    if (!glyph.Kernings) glyph.Kernings.emplace();
    if (amount != 0) (*glyph.Kernings)[characterOf(second)] = amount;
}

// Name, Size and Style must be final here because they form the key. shared_from_this requires a
// font already owned by a shared_ptr, hence make_shared in the builders. An existing entry of the
// same name is replaced, and the registry lets go of that font.
void KivoFont::registerFont() {
    RegistryName = makeRegistryNameStyle(Name, static_cast<int32_t>(Size), Style);
    Registry[RegistryName] = shared_from_this();
}

// ---- descriptors ----------------------------------------------------------------

KivoFontPtr KivoFont::fromFNT(const FontDescriptor& descriptor, kivo::TextureSource image, double pixelDensity) {
    return fromFNTs({descriptor}, {std::move(image)}, pixelDensity);
}

KivoFontPtr KivoFont::fromFNTs(const std::vector<FontDescriptor>& descriptors,
                               const std::vector<kivo::TextureSource>& images, double pixelDensity) {
    // The lengths are compared before the empty check, so no descriptors with one image is
    // reported as a mismatch, not as missing descriptors.
    if (descriptors.size() != images.size()) throw runtime::Error("Mismatched font arrays");
    if (descriptors.empty()) throw runtime::Error("No font descriptors given");
    requireDensity(pixelDensity, "Font pixel density must be a positive number");
    auto font = std::make_shared<KivoFont>();
    for (size_t i = 0; i < descriptors.size(); ++i) {
        std::shared_ptr<const runtime::XmlElement> document;
        try {
            if (const auto* parsed = std::get_if<std::shared_ptr<const runtime::XmlElement>>(&descriptors[i].value)) {
                document = *parsed;
            } else if (const auto* text = std::get_if<std::string>(&descriptors[i].value)) {
                document = runtime::XmlDocument::parse(*text);
            } else {
                const auto& resource = std::get<std::function<std::string()>>(descriptors[i].value);
                // An empty function, like a null document pointer, leaves `document` null and ends
                // in the "Font descriptor is empty" error below.
                if (resource) document = runtime::XmlDocument::parse(resource());
            }
        } catch (const runtime::SyntaxError& e) {
            // Only syntax errors get the added prefix; other exceptions, including those a
            // resource function throws, pass through unchanged.
            throw runtime::SyntaxError("Malformed font descriptor: " + e.message());
        }
        if (!document) throw runtime::Error("Font descriptor is empty");
        font->readDescriptor(*document, i, images[i], pixelDensity);
    }
    font->registerFont();
    return font;
}

void KivoFont::readDescriptor(const runtime::XmlElement& document, size_t index, kivo::TextureSource image,
                              double density) {
    const runtime::XmlElement* common = document.descendant("common");
    if (!common) throw runtime::Error("Font descriptor has no common element");
    // Name, style, size and line metrics come from the first descriptor alone. Later ones add just
    // their page, glyphs and kernings, and need no info element.
    if (index == 0) {
        const runtime::XmlElement* info = document.descendant("info");
        const std::string* face = info ? info->attribute("face") : nullptr;
        const auto clean = cleanupFontName(face ? std::optional<std::string_view>(*face) : std::nullopt);
        // A missing info element gives a null face and so ends here, which is why `info` is used
        // without a test afterwards.
        if (!clean) throw runtime::Error("Font descriptor has no face name");
        const std::string* boldFlag = info->attribute("bold");
        const std::string* italicFlag = info->attribute("italic");
        // Either source is enough: a face ending in "bold" makes the font bold even when the
        // attribute says "0".
        const bool bold = (boldFlag && *boldFlag == "1") || clean->bold;
        const bool italic = (italicFlag && *italicFlag == "1") || clean->italic;
        Name = clean->face;
        Style = bold && italic ? TextStyleData::BOLD_ITALIC
                : bold         ? TextStyleData::BOLD
                : italic       ? TextStyleData::ITALIC
                               : TextStyleData::NORMAL;
        // Size drops its fraction, while line height and base keep theirs. At density 2, a size of
        // 45 becomes 22 and a line height of 45 becomes 22.5.
        Size = toUint32(parseInt(info->attribute("size")) / density);
        LineHeight = parseInt(common->attribute("lineHeight")) / density;
        Base = parseInt(common->attribute("base")) / density;
    }
    const Rectangle bounds{0, 0, double(parseInt(common->attribute("scaleW"))),
                           double(parseInt(common->attribute("scaleH")))};
    KivoFontPage& page = addPage(std::move(image), bounds, density, KivoTexturePage::SCALE_HALF, 1);
    if (const runtime::XmlElement* chars = document.descendant("chars")) {
        for (const runtime::XmlElement& c : chars->children) {
            if (c.name != "char") continue;
            const int32_t id = parseInt(c.attribute("id"));
            // Position, extent and offsets go to the page undivided, together with the density
            // given to addPage; only the advance is divided here.
            KivoFontCharacterPtr glyph =
                page.addCharacter(std::to_string(id), static_cast<uint32_t>(parseInt(c.attribute("x"))),
                                  static_cast<uint32_t>(parseInt(c.attribute("y"))),
                                  static_cast<uint32_t>(parseInt(c.attribute("width"))),
                                  static_cast<uint32_t>(parseInt(c.attribute("height"))),
                                  parseInt(c.attribute("xoffset")), parseInt(c.attribute("yoffset")));
            glyph->Advance = parseInt(c.attribute("xadvance")) / density;
            enter(characterOf(static_cast<uint32_t>(id)), std::move(glyph));
        }
    }
    // Kernings are read after the glyphs because addKerning drops pairs whose first glyph is
    // unknown. At density 2, an amount of -3 is stored as -1.5.
    if (const runtime::XmlElement* kernings = document.descendant("kernings")) {
        for (const runtime::XmlElement& k : kernings->children) {
            if (k.name != "kerning") continue;
            addKerning(static_cast<uint32_t>(parseInt(k.attribute("first"))),
                       static_cast<uint32_t>(parseInt(k.attribute("second"))),
                       parseInt(k.attribute("amount")) / density);
        }
    }
}

// ---- packed records -------------------------------------------------------------

KivoFontPtr KivoFont::fromBytes(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile) {
    auto font = std::make_shared<KivoFont>();
    try {
        // The record has no field markers, so the order of the reads is the format: moving, adding
        // or dropping one shifts everything after it.
        const double density = bytes.readFloat();
        requireDensity(density, "Font record has a bad pixel density");
        const std::string format = textureFormatName(bytes.readUnsignedByte());
        const uint8_t pageCount = bytes.readUnsignedByte();
        font->Name = bytes.readUTF();
        // Size, line height and base are used as stored, unlike in readDescriptor; of the metrics,
        // only advances and kerning amounts are divided by the density. One byte limits Size to
        // 255.
        font->Size = bytes.readUnsignedByte();
        font->Style = bytes.readUnsignedByte();
        font->LineHeight = bytes.readFloat();
        font->Base = bytes.readFloat();
        for (uint8_t p = 0; p < pageCount; ++p) {
            const uint16_t width = bytes.readUnsignedShort();
            const uint16_t height = bytes.readUnsignedShort();
            TextureVariants::Chosen chosen = TextureVariants::read(bytes, format, sourceFile);
            // The pre-scale is the chosen image's density relative to the font's: an image of
            // density 1 in a font of density 2 gives 0.5.
            KivoFontPage& page = font->addPage(std::move(chosen.Source), Rectangle{0, 0, double(width), double(height)},
                                               density, KivoTexturePage::SCALE_PRESCALED, chosen.Density / density);
            const uint16_t glyphs = bytes.readUnsignedShort();
            for (uint16_t g = 0; g < glyphs; ++g) {
                const uint32_t code = bytes.readUnsignedInt();
                // Each read has its own declarator because those run left to right. Placed
                // directly in the addCharacter call, the reads could run in any order and mix up
                // the fields.
                const uint16_t x = bytes.readUnsignedShort(), y = bytes.readUnsignedShort();
                const uint16_t w = bytes.readUnsignedShort(), h = bytes.readUnsignedShort();
                const int16_t offsetX = bytes.readShort(), offsetY = bytes.readShort();
                const int16_t advance = bytes.readShort();
                KivoFontCharacterPtr glyph = page.addCharacter(std::to_string(code), x, y, w, h, offsetX, offsetY);
                glyph->Advance = advance / density;
                font->enter(characterOf(code), std::move(glyph));
            }
            // Each page carries its own pairs after its glyphs, so a pair can refer only to a
            // first glyph from this page or an earlier one.
            const uint16_t pairs = bytes.readUnsignedShort();
            for (uint16_t k = 0; k < pairs; ++k) {
                const uint32_t first = bytes.readUnsignedInt();
                const uint32_t second = bytes.readUnsignedInt();
                const int16_t amount = bytes.readShort();
                font->addKerning(first, second, amount / density);
            }
        }
    } catch (const runtime::EOFError&) {
        throw runtime::EOFError("Truncated font record");
    }
    font->registerFont();
    return font;
}

// ---- registry and look-ups ------------------------------------------------------

std::vector<std::string> KivoFont::getFontList() {
    std::vector<std::string> names;
    names.reserve(Registry.size());
    for (const auto& [name, font] : Registry) names.push_back(name);
    // The map is already sorted, but by UTF-8 bytes, which differs above U+FFFF: U+FF5E comes
    // before U+1F600 in bytes, yet after it in UTF-16, where the latter starts with 0xD83D.
    std::sort(names.begin(), names.end(), qob::lessUtf16);
    return names;
}

// Erasing may release the last reference and destroy this font, so nothing may touch its members
// after the erase.
void KivoFont::unregister() {
    auto it = Registry.find(RegistryName);
    // A later font of the same name has replaced this one: leave it.
    if (it != Registry.end() && it->second.get() == this) Registry.erase(it);
}

// The reference points into CharacterLookup and shows a different glyph if the character is
// entered again; copy the pointer to keep a glyph.
const KivoFontCharacterPtr& KivoFont::getCharacterTexture(char16_t character) const {
    auto it = CharacterLookup.find(character);
    return it == CharacterLookup.end() ? noGlyph : it->second;
}

const KivoFontCharacterPtr& KivoFont::getCharacterTexture(std::string_view character) const {
    // One UTF-8 sequence of at most three bytes is one 16-bit code unit.
    const size_t n = character.size();
    if (n == 0 || n > 3) return noGlyph;
    // The cast to uint8_t matters where char is signed: bytes from 0x80 up would otherwise be
    // negative and fail the mask comparisons.
    const auto b = [&](size_t i) { return static_cast<uint8_t>(character[i]); };
    const auto tail = [&](size_t i) { return (b(i) & 0xC0) == 0x80; };
    uint32_t unit;
    // The lead byte must announce exactly n bytes, so "ab" fails the two-byte test and gives none.
    // For the bytes C3 A9, 3 << 6 | 0x29 gives 0xE9; for E2 82 AC, 0x2000 | 0x80 | 0x2C gives
    // 0x20AC.
    if (n == 1 && b(0) < 0x80) unit = b(0);
    else if (n == 2 && (b(0) & 0xE0) == 0xC0 && tail(1)) unit = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
    else if (n == 3 && (b(0) & 0xF0) == 0xE0 && tail(1) && tail(2))
        unit = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    else return noGlyph;
    return getCharacterTexture(static_cast<char16_t>(unit));
}

KivoFontPagePtr KivoFont::getPage(uint32_t index) const { return index < Pages.size() ? Pages[index] : nullptr; }

// ---- binding --------------------------------------------------------------------

void KivoFont::bind(KivoStage& stage, std::function<void(bool)> onBound) {
    // Without pages nothing would ever report to a completion, so the callback runs directly,
    // before bind returns, and counts as success.
    if (Pages.empty()) {
        if (onBound) onBound(true);
        return;
    }
    // The full page count is set before any page is bound, since an already bound page reports at
    // once and a partial count could finish too early.
    auto completion = BindCompletion::make(Pages.size(), std::move(onBound));
    // The pages inflate side by side on the workers while earlier ones upload.
    for (const KivoFontPagePtr& page : Pages) page->prepareBind(stage);
    for (const KivoFontPagePtr& page : Pages) completion->bindPage(*page, stage);
}

}  // namespace kivo
