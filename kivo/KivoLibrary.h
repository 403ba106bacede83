#pragma once
// A loaded asset library: named dictionaries of texture pages, fonts,
// animations, sounds, particle effects, data blobs and strings, and the
// process-wide registry of loaded libraries.
//
// Resource names: "lib:name" names a resource of the library "lib"; a name
// without ":" belongs to the library that resolves it. Texture IDs are
// "page.name", split at the first ".". The class-wide getters look the
// library up exactly as written (library names are lower case).

#include <array>
#include <map>
#include <memory>
#include <string>

#include "kivo/particles/KivoParticles.h"
#include "kivo/texture/KivoTexturePage.h"

namespace runtime {
class ByteArray;
class Sound;
}  // namespace runtime

namespace kivo {

class KivoAnimData;
class KivoFont;

// (library name, resource name).
using ResourceCouplet = std::array<std::string, 2>;

class KivoLibrary {
public:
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
};

using KivoLibraryPtr = std::shared_ptr<KivoLibrary>;

}  // namespace kivo
