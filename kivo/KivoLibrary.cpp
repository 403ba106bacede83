// KivoLibrary: resource names, the registry and its look-ups.
#include "kivo/KivoLibrary.h"

#include <cctype>

#include "kivo/text/KivoFont.h"
#include "kivo/texture/BindCompletion.h"
#include "qob/L.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"
#include "runtime/audio/Sound.h"

namespace kivo {

// Answers look-ups by resource name and takes a library through binding and unloading. A name is
// first split into a couplet; the class-wide getters take its first half to the registry and its
// second half to a dictionary of the library found there. The registry is one map for the whole
// process and is used here without a lock, so a change to it must not overlap any other use.
// Binding waits for as many reports as NumTotalTextures says, so that count has to agree with the
// pages and fonts held.
std::map<std::string, std::shared_ptr<KivoLibrary>> KivoLibrary::LoadedLibaries;

namespace {

// A missing name gives the mapped type's default, which is a null pointer for the maps used here.
// Unlike operator[], find works on a const map and leaves no empty entry behind.
template <class Map>
typename Map::mapped_type lookUp(const Map& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

KivoLibrary::KivoLibrary(const std::string& name) : Name(name) {
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char& c : Name) c = char(std::tolower(static_cast<unsigned char>(c)));
}

ResourceCouplet KivoLibrary::resolveResourceName(const std::string& resourceName) const {
    const size_t colon = resourceName.find(':');
    if (colon == std::string::npos) return {Name, resourceName};
    // "ui:a:b" gives {"ui", "a:b"}, and ":a" gives an empty library name, not this library's.
    return {resourceName.substr(0, colon), resourceName.substr(colon + 1)};
}

std::shared_ptr<KivoLibrary> KivoLibrary::find(const std::string& name) { return lookUp(LoadedLibaries, name); }

KivoTexturePtr KivoLibrary::getTexture(const ResourceCouplet& couplet) {
    auto library = find(couplet[0]);
    // Null here means that the library is not loaded; a bad page or texture throws instead. The
    // other couplet getters return null in both cases.
    return library ? library->getTexture(couplet[1]) : nullptr;
}

std::shared_ptr<KivoAnimData> KivoLibrary::getAnimData(const ResourceCouplet& couplet) {
    auto library = find(couplet[0]);
    return library ? lookUp(library->AnimData, couplet[1]) : nullptr;
}

std::shared_ptr<runtime::Sound> KivoLibrary::getSound(const ResourceCouplet& couplet) {
    auto library = find(couplet[0]);
    return library ? lookUp(library->Sounds, couplet[1]) : nullptr;
}

KivoParticlesPtr KivoLibrary::getParticles(const ResourceCouplet& couplet) {
    auto library = find(couplet[0]);
    return library ? lookUp(library->Particles, couplet[1]) : nullptr;
}

std::shared_ptr<runtime::ByteArray> KivoLibrary::getData(const ResourceCouplet& couplet) {
    auto library = find(couplet[0]);
    return library ? lookUp(library->Data, couplet[1]) : nullptr;
}

KivoTexturePtr KivoLibrary::getTexture(const std::string& textureID) const {
    const size_t dot = textureID.find('.');
    if (dot == std::string::npos) throw runtime::Error("Invalid texture ID");
    auto page = lookUp(TexturePages, textureID.substr(0, dot));
    if (!page) throw runtime::Error("Unknown texture page ID");
    // For "ui.button.up" the page is "ui" and the texture "button.up", so a page whose name holds
    // a dot cannot be reached.
    auto texture = page->find(textureID.substr(dot + 1));
    if (!texture) throw runtime::Error("Unknown texture ID");
    return texture;
}

std::shared_ptr<KivoAnimData> KivoLibrary::getAnimData(const std::string& name) const { return lookUp(AnimData, name); }

KivoParticlesPtr KivoLibrary::getParticles(const std::string& name) const { return lookUp(Particles, name); }

// ---- binding and unloading ------------------------------------------------------

void KivoLibrary::bind(KivoStage& stage, std::function<void(bool)> onComplete) {
    if (NumTotalTextures <= 0) {
        if (onComplete) onComplete(true);
        return;
    }
    // A font counts once, however many pages it has: three pages and two fonts of four pages each
    // make five reports, though eleven pages are inflated below.
    auto completion = BindCompletion::make(static_cast<size_t>(NumTotalTextures), std::move(onComplete));
    // Copies: the completion may unload this library while the last one reports.
    const auto pages = TexturePages;
    const auto fonts = Fonts;
    // The pages inflate on the workers (most began while the file was read),
    // taken from the front; this thread inflates from the back the ones no
    // worker has reached, then binds in order and seldom waits.
    std::vector<KivoTexturePage*> all;
    // Raw pointers suffice, since the two map copies above keep the owners alive until bind
    // returns.
    for (const auto& [name, page] : pages) all.push_back(page.get());
    for (const auto& [name, font] : fonts) {
        for (uint32_t i = 0; i < font->getNumPages(); ++i) all.push_back(font->getPage(i).get());
    }
    for (KivoTexturePage* page : all) page->prepareBind(stage);
    for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->inflatePreparedNow();
    for (const auto& [name, page] : pages) completion->bindPage(*page, stage);
    for (const auto& [name, font] : fonts) {
        font->bind(stage, [completion](bool success) { completion->report(success); });
    }
}

void KivoLibrary::unload() {
    // Clearing the map only drops this library's reference, so a page still held elsewhere has to
    // be disposed explicitly.
    for (const auto& [name, page] : TexturePages) page->dispose();
    for (const auto& [name, font] : Fonts) font->unregister();
    // Has to come before Strings is cleared, as its keys tell which entries to remove.
    for (const auto& [key, value] : Strings) qob::L::remove(key);
    TexturePages.clear();
    Fonts.clear();
    AnimData.clear();
    Sounds.clear();
    Strings.clear();
    Data.clear();
    NumTotalTextures = 0;
    // A newer library read under the same name keeps its entry.
    auto it = LoadedLibaries.find(Name);
    // The registry may hold the last reference, in which case the erase destroys this object;
    // nothing may touch a member after it.
    if (it != LoadedLibaries.end() && it->second.get() == this) LoadedLibaries.erase(it);
}

}  // namespace kivo
