#pragma once
// A loaded asset library: named dictionaries of texture pages, fonts,
// animations, sounds, particle effects, data blobs and strings, and the
// process-wide registry of loaded libraries.
//
// Resource names: "lib:name" names a resource of the library "lib"; a name
// without ":" belongs to the library that resolves it. Texture IDs are
// "page.name", split at the first ".". The class-wide getters look the
// library up exactly as written (library names are lower case).
//
// Reading a library file (KivoLibraryReader.cpp) fills the dictionaries in
// one pass; bind uploads every page and font page to a stage; unload takes
// the library out again. The file layout is described in docs/asset-library.md.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTexturePage.h"

namespace runtime {
class ByteArray;
class Sound;
}  // namespace runtime

namespace kivo {

class KivoAnimData;
class KivoFont;
class KivoStage;

// (library name, resource name).
using ResourceCouplet = std::array<std::string, 2>;

class KivoLibrary : public std::enable_shared_from_this<KivoLibrary> {
public:
    static constexpr const char* FILETAG = "SWG";
    static constexpr uint16_t VERSION = 1;  // newest readable version
    static constexpr uint8_t TEXTURE_BGRA = 1;
    static constexpr uint8_t TEXTURE_COMPRESSED = 2;
    static constexpr uint8_t TEXTURE_COMPRESSED_ALPHA = 3;

    // An embedded library: a function giving the file's bytes.
    using EmbeddedResource = std::function<std::vector<uint8_t>()>;

    // Every loaded library by its Name. Creating a library does not enter
    // it here; whoever loads it does.
    static std::map<std::string, std::shared_ptr<KivoLibrary>> LoadedLibaries;

    // Name is `name` in lower case (ASCII).
    explicit KivoLibrary(const std::string& name);

    std::string Name;
    std::map<std::string, KivoTexturePagePtr> TexturePages;
    std::map<std::string, std::shared_ptr<KivoFont>> Fonts;
    std::map<std::string, std::shared_ptr<KivoAnimData>> AnimData;
    std::map<std::string, std::shared_ptr<runtime::Sound>> Sounds;
    std::map<std::string, KivoParticlesPtr> Particles;
    std::map<std::string, std::shared_ptr<runtime::ByteArray>> Data;
    std::map<std::string, std::string> Strings;
    // The locales of the strings section in file order, each with the
    // locale it inherits from (empty for none).
    std::vector<std::pair<std::string, std::string>> Locales;

    // Splits at the first ":"; without one the resource is this library's.
    ResourceCouplet resolveResourceName(const std::string& resourceName) const;

    // The texture of a loaded library, or none when the library is not loaded.
    // The texture ID errors of getTexture(textureID) reach the caller.
    static KivoTexturePtr getTexture(const ResourceCouplet& couplet);
    static std::shared_ptr<KivoAnimData> getAnimData(const ResourceCouplet& couplet);
    static std::shared_ptr<runtime::Sound> getSound(const ResourceCouplet& couplet);
    static KivoParticlesPtr getParticles(const ResourceCouplet& couplet);
    static std::shared_ptr<runtime::ByteArray> getData(const ResourceCouplet& couplet);

    // "page.name" in this library. Raises "Invalid texture ID" without a
    // ".", "Unknown texture page ID" for a page it lacks, and "Unknown
    // texture ID" for a page without that texture.
    KivoTexturePtr getTexture(const std::string& textureID) const;
    std::shared_ptr<KivoAnimData> getAnimData(const std::string& name) const;
    KivoParticlesPtr getParticles(const std::string& name) const;

    // The loaded library of that name, or none.
    static std::shared_ptr<KivoLibrary> find(const std::string& name);

    // Reads `fileName` from the install directory, or else the bytes of
    // `embedded`; with neither raises "No filename or embedded object given".
    static std::shared_ptr<KivoLibrary> loadAppLibrary(const std::string& libraryName,
                                                       const std::optional<std::string>& fileName,
                                                       const EmbeddedResource& embedded = nullptr);
    // Reads the whole file; page images stay in the file and are read again
    // at each bind. A missing or unreadable file raises IOError naming it.
    static std::shared_ptr<KivoLibrary> loadSWGFile(const std::string& libraryName, const std::string& file);
    // Reads a library. A library already registered under `libraryName`
    // exactly as written is returned without reading; otherwise a new one is
    // registered under the lower-cased name (replacing an older entry) and
    // read. Raises "Bytes not a SWG file", "SWG is a version we can't read",
    // EOFError naming the section for a file that ends early, and Error for
    // a damaged record; a failed read leaves the partly read library
    // registered.
    static std::shared_ptr<KivoLibrary> loadSWGBytes(const std::string& libraryName, runtime::ByteArray& bytes,
                                                     const std::optional<std::string>& sourceFile = std::nullopt);
    // "bgra", "compressed", "compressedAlpha", or none for other codes.
    static std::optional<std::string> translateTextureFormat(uint32_t code);

    // Binds every texture page and font to the stage. Once every one has
    // reported, onComplete(true when all got their pixels) runs once; a
    // library without pages and fonts completes at once.
    void bind(KivoStage& stage, std::function<void(bool)> onComplete = nullptr);
    // Releases the pages on every stage, unregisters the fonts, removes this
    // library's strings from L and the library from the registry.
    void unload();

    // Texture pages plus fonts read: the reports bind waits for.
    int32_t numTotalTextures() const { return NumTotalTextures; }

private:
    struct StringsLocale {
        uint32_t Pos = 0;
        std::string Parent;
    };
    using LocaleTable = std::map<std::string, StringsLocale>;

    void readAll(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile);
    void readTexturePages(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile);
    void readFonts(runtime::ByteArray& bytes, const std::optional<std::string>& sourceFile);
    void readAnimations(runtime::ByteArray& bytes);
    void readSounds(runtime::ByteArray& bytes);
    void readParticles(runtime::ByteArray& bytes);
    void readData(runtime::ByteArray& bytes);
    void loadStrings(runtime::ByteArray& bytes);
    void addStrings(runtime::ByteArray& bytes, const LocaleTable& locales, const std::string& name);

    int32_t NumTotalTextures = 0;
};

using KivoLibraryPtr = std::shared_ptr<KivoLibrary>;

}  // namespace kivo
