// KivoLibrary: reading a library file in one pass, section by section.
#include <algorithm>
#include <set>

#include "kivo/KivoLibrary.h"
#include "kivo/data/KivoAnimData.h"
#include "kivo/text/KivoFont.h"
#include "kivo/texture/TextureVariants.h"
#include "qob/Log.h"
#include "qob/Json.h"
#include "qob/L.h"
#include "qob/Localize.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/audio/Sound.h"
#include "runtime/files/Files.h"

namespace kivo {

namespace {

// Runs one section; a read past the end is reported with the section's name.
template <class Read>
void section(const char* name, Read read) {
    // Only EOFError is reworded, for example to "SWG file ends inside the fonts section (...)".
    // Other errors, such as a duplicate page name, pass through unchanged.
    try {
        read();
    } catch (const runtime::EOFError& e) {
        throw runtime::EOFError(std::string("SWG file ends inside the ") + name + " section (" + e.what() + ")");
    }
}

// Guards the reads that hand out a raw pointer into the array, where no read call would notice the
// end. The count is 64 bits wide so that a computed sample size reaches the comparison whole.
void requireAvailable(runtime::ByteArray& bytes, uint64_t count) {
    if (bytes.bytesAvailable() < count) {
        throw runtime::EOFError("End of data: " + std::to_string(count) + " bytes needed at position " +
                                std::to_string(bytes.position()));
    }
}

}  // namespace

std::optional<std::string> KivoLibrary::translateTextureFormat(uint32_t code) {
    switch (code) {
        case TEXTURE_BGRA: return "bgra";
        case TEXTURE_COMPRESSED: return "compressed";
        case TEXTURE_COMPRESSED_ALPHA: return "compressedAlpha";
        default: return std::nullopt;
    }
}

KivoLibraryPtr KivoLibrary::loadAppLibrary(const std::string& libraryName, const std::optional<std::string>& fileName,
                                           const EmbeddedResource& embedded) {
    // The file name wins when both sources are given; the embedded function is then not called.
    if (fileName) {
        return loadSWGFile(libraryName, runtime::Files::resolve(runtime::Files::installDirectory(), *fileName));
    }
    if (embedded) {
        runtime::ByteArray bytes(embedded());
        return loadSWGBytes(libraryName, bytes);
    }
    throw runtime::Error("No filename or embedded object given");
}

KivoLibraryPtr KivoLibrary::loadSWGFile(const std::string& libraryName, const std::string& file) {
    runtime::ByteArray bytes(runtime::Files::readAll(file));
    return loadSWGBytes(libraryName, bytes, file);
}

KivoLibraryPtr KivoLibrary::loadSWGBytes(const std::string& libraryName, runtime::ByteArray& bytes,
                                         const std::optional<std::string>& sourceFile) {
    // Looked up as written: only a lower-case name can match a registered one.
    if (auto loaded = find(libraryName)) return loaded;
    // The new library replaces an entry of the same lower-case name. Loading "UI" twice reads
    // twice, because the entry is stored as "ui"; whoever still holds the older library keeps it
    // alive.
    auto library = std::make_shared<KivoLibrary>(libraryName);
    // Registered before reading, so that records can name the library itself.
    LoadedLibaries[library->Name] = library;
    library->readAll(bytes, sourceFile);
    return library;
}

// The sections carry no directory, so each reader has to stop exactly where the next section
// begins, and this order is the file's order. Texture pages must also precede the particle
// effects, which look up their textures while being read.
void KivoLibrary::readAll(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile) {
    // Set before the first number is read: the version and every later multi-byte value depend on
    // it.
    bytes.endian = runtime::Endian::BIG;
    section("header", [&] {
        if (bytes.readUTFBytes(3) != FILETAG) throw runtime::Error("Bytes not a SWG file");
        if (bytes.readUnsignedShort() > VERSION) throw runtime::Error("SWG is a version we can't read");
    });
    section("texture pages", [&] { readTexturePages(bytes, sourceFile); });
    section("fonts", [&] { readFonts(bytes, sourceFile); });
    section("animations", [&] { readAnimations(bytes); });
    section("sounds", [&] { readSounds(bytes); });
    section("particle effects", [&] { readParticles(bytes); });
    section("data", [&] { readData(bytes); });
    section("strings", [&] { loadStrings(bytes); });
}

void KivoLibrary::readTexturePages(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile) {
    const uint16_t count = bytes.readUnsignedShort();
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = bytes.readUTF();
        const uint8_t code = bytes.readUnsignedByte();
        const std::optional<std::string> format = translateTextureFormat(code);
        if (!format) {
            throw runtime::Error("Texture page \"" + name + "\" has unknown texture format " + std::to_string(code));
        }
        // A second page of the same name would replace the first in the map while still being
        // counted, and bind would then wait for a report that never comes.
        if (TexturePages.count(name)) throw runtime::Error("Texture page \"" + name + "\" occurs twice");
        const bool transparent = bytes.readBoolean();
        const double density = bytes.readFloat();
        // Written as a negated comparison so that NaN fails too; the upper limit also stops
        // infinity. The density is a divisor further down.
        if (!(density > 0) || density > 1e6) {
            throw runtime::Error("Texture page \"" + name + "\" has a bad pixel density");
        }
        const uint16_t width = bytes.readUnsignedShort();
        const uint16_t height = bytes.readUnsignedShort();
        // Takes the image data out of the stream, which has to stand at the texture count
        // afterwards.
        TextureVariants::Chosen chosen = TextureVariants::read(bytes, *format, sourceFile);
        // The bounds keep the size given in the file; the last argument tells how much denser the
        // chosen image is. A page of density 1 whose chosen variant has density 2 gets 2 / 1 = 2.
        auto page = std::make_shared<KivoTexturePage>(
            std::move(chosen.Source), Rectangle{0, 0, double(width), double(height)}, transparent, density, nullptr,
            KivoTexturePage::SCALE_PRESCALED, chosen.Density / density);
        TexturePages[name] = page;
        const uint16_t textures = bytes.readUnsignedShort();
        for (uint16_t t = 0; t < textures; ++t) {
            const std::string texture = bytes.readUTF();
            // Declarators are evaluated left to right, which fixes the order of the reads. As
            // arguments of add their order would be unspecified and the fields could be swapped.
            const uint16_t x = bytes.readUnsignedShort(), y = bytes.readUnsignedShort();
            const uint16_t w = bytes.readUnsignedShort(), h = bytes.readUnsignedShort();
            const int16_t offsetX = bytes.readShort(), offsetY = bytes.readShort();
            std::optional<Rectangle> slice;
            if (bytes.readBoolean()) {
                // The file stores edges, the rectangle wants a size: left 10, top 5, right 30,
                // bottom 25 becomes x 10, y 5, width 20, height 20.
                const double left = bytes.readUnsignedShort(), top = bytes.readUnsignedShort();
                const double right = bytes.readUnsignedShort(), bottom = bytes.readUnsignedShort();
                slice = Rectangle{left, top, right - left, bottom - top};
            }
            page->add(texture, x, y, w, h, offsetX, offsetY, slice);
        }
    }
    // Since duplicates raise an error, the count added here equals the number of pages stored,
    // which the countdown in bind relies on.
    NumTotalTextures += count;
}

void KivoLibrary::readFonts(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile) {
    const uint16_t count = bytes.readUnsignedShort();
    for (uint16_t i = 0; i < count; ++i) {
        KivoFontPtr font = KivoFont::fromBytes(bytes, sourceFile);
        // Checked after fromBytes because the name is known only once the font has been read, and
        // by then the font has already registered itself.
        if (Fonts.count(font->RegistryName)) {
            // The first font keeps the registry entry the second just took.
            KivoFont::Registry[font->RegistryName] = Fonts.at(font->RegistryName);
            throw runtime::Error("Font \"" + font->RegistryName + "\" occurs twice");
        }
        Fonts[font->RegistryName] = std::move(font);
    }
    NumTotalTextures += count;
}

void KivoLibrary::readAnimations(runtime::ByteArray& bytes) {
    const uint16_t count = bytes.readUnsignedShort();
    std::vector<std::shared_ptr<KivoAnimData>> inOrder;
    inOrder.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto anim = std::make_shared<KivoAnimData>();
        anim->SourceLib = weak_from_this();
        anim->Name = bytes.readUTF();
        AnimData[anim->Name] = anim;
        inOrder.push_back(std::move(anim));
    }
    for (const auto& anim : inOrder) anim->readFrom(bytes);
}

void KivoLibrary::readSounds(runtime::ByteArray& bytes) {
    const uint16_t count = bytes.readUnsignedShort();
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = bytes.readUTF();
        // A raw sound the platform refuses (a rate outside what real audio
        // uses) fails the read, naming the sound.
        const auto make = [&name](auto create) {
            try {
                return create();
            } catch (const runtime::Error& e) {
                throw runtime::Error("Sound " + name + ": " + e.message());
            }
        };
        if (bytes.readBoolean()) {
            const uint32_t length = bytes.readUnsignedInt();
            requireAvailable(bytes, length);
            // Decoded on a worker: the read does not wait, and playing waits
            // only for a sound whose decoding has not ended yet. Damaged MP3
            // data gives a silent sound and a log line naming it.
            const uint8_t* data = bytes.data() + bytes.position();
            Sounds[name] = runtime::Sound::fromMP3Later(std::vector<uint8_t>(data, data + length), name);
            bytes.setPosition(bytes.position() + length);
            continue;
        }
        const uint32_t samples = bytes.readUnsignedInt();
        const bool stereo = bytes.readBoolean();
        const double rate = bytes.readFloat();
        const uint64_t length = uint64_t(samples) * (stereo ? 2 : 1) * sizeof(float);
        requireAvailable(bytes, length);
        // The samples go to the platform's loader as they lie in the file.
        Sounds[name] =
            make([&] { return runtime::Sound::fromPCMBytes(bytes.data() + bytes.position(), length, stereo, rate); });
        bytes.setPosition(bytes.position() + length);
    }
}

void KivoLibrary::readParticles(runtime::ByteArray& bytes) {
    const uint16_t count = bytes.readUnsignedShort();
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = bytes.readUTF();
        const std::string textureName = bytes.readUTF();
        const std::string configuration = bytes.readUTF();
        // A bad texture ID raises to the caller like every other look-up; a
        // texture in a library that is not loaded is no error of this file,
        // so the effect is made without one (it draws nothing) and logged.
        KivoTexturePtr texture = getTexture(resolveResourceName(textureName));
        if (!texture) {
            qob::Log::error("Particle effect " + name + ": texture " + textureName +
                            " is in a library that is not loaded");
        }
        Particles[name] = std::make_shared<KivoParticles>(std::move(texture), qob::Json::parse(configuration));
    }
}

void KivoLibrary::readData(runtime::ByteArray& bytes) {
    const uint16_t count = bytes.readUnsignedShort();
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = bytes.readUTF();
        const uint32_t length = bytes.readUnsignedInt();
        requireAvailable(bytes, length);
        Data[name] = std::make_shared<runtime::ByteArray>(bytes.readRaw(length));
    }
}

void KivoLibrary::loadStrings(runtime::ByteArray& bytes) {
    const size_t start = bytes.position();
    const uint16_t count = bytes.readUnsignedShort();
    if (count == 0) return;
    const size_t end = start + bytes.readUnsignedInt();
    qob::Localize::init();
    LocaleTable locales;
    std::vector<std::string> inFileOrder;
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = bytes.readUTF();
        StringsLocale entry;
        const uint64_t pos = uint64_t(start) + bytes.readUnsignedInt();
        entry.Pos = static_cast<uint32_t>(std::min<uint64_t>(pos, UINT32_MAX));
        entry.Parent = bytes.readUTF();
        Locales.emplace_back(name, entry.Parent);
        locales[name] = std::move(entry);
        inFileOrder.push_back(name);
        qob::Log::info("Loaded strings for locale " + name);
    }
    // "en-US" also answers for "en" unless the file has an "en" of its own;
    // of several such names the first in the file wins.
    for (const std::string& name : inFileOrder) {
        const size_t dash = name.find('-');
        if (dash != std::string::npos) locales.emplace(name.substr(0, dash), locales.at(name));
    }
    const auto& preferred = qob::Localize::PreferredLocales;
    if (preferred) {
        for (const std::string& wanted : *preferred) {
            if (!locales.count(wanted)) continue;
            addStrings(bytes, locales, wanted);
            break;
        }
    }
    bytes.setPosition(end);
}

void KivoLibrary::addStrings(runtime::ByteArray& bytes, const LocaleTable& locales, const std::string& name) {
    // The chain is walked, not recursed: a file may hold 65,535 locales, each
    // the parent of the next. A locale that is its own ancestor ends it.
    std::vector<const StringsLocale*> chain;
    std::set<std::string> seen;
    for (std::string at = name;;) {
        if (!seen.insert(at).second) {
            qob::Log::warning("Locale " + at + " is its own parent");
            break;
        }
        const StringsLocale& entry = locales.at(at);
        chain.push_back(&entry);
        if (entry.Parent.empty()) break;
        if (!locales.count(entry.Parent)) {
            qob::Log::warning("Locale " + at + " has parent " + entry.Parent + ", which the library lacks");
            break;
        }
        at = entry.Parent;
    }
    // Ancestors first, so that a locale's own strings override inherited ones.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bytes.setPosition((*it)->Pos);
        for (;;) {
            std::string key = bytes.readUTF();
            if (key.empty()) break;
            std::string value = bytes.readUTF();
            qob::L::set(key, value);
            Strings[std::move(key)] = std::move(value);
        }
    }
}

}  // namespace kivo
