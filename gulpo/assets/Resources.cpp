#include "gulpo/assets/Resources.h"

#include "kivo/display/KivoStage.h"
#include "qob/Log.h"
#include "runtime/Error.h"
#include "runtime/files/Files.h"

namespace gulpo {

kivo::KivoLibraryPtr Resources::Base;
kivo::KivoParticlesPtr Resources::LetterChunkEffect;
kivo::KivoParticlesPtr Resources::BubbleEffect;
kivo::KivoParticlesPtr Resources::ChainPieces;
std::optional<std::string> Resources::LoadError;

namespace {

void fail(const std::string& reason) {
    // A partly read library stays registered by design; the game has no use for it.
    if (auto partial = kivo::KivoLibrary::find(AssetNames::LibraryKey)) partial->unload();
    const std::string path = runtime::Files::installDirectory() + "/" + Resources::LIBRARY_FILE;
    Resources::LoadError = "Cannot load the game's assets from " + path + ": " + reason;
    qob::Log::error(*Resources::LoadError);
}

}  // namespace

bool Resources::init(kivo::KivoStage& stage, std::function<void()> onDone) {
    try {
        Base = kivo::KivoLibrary::loadAppLibrary(LIBRARY_NAME, std::string(LIBRARY_FILE));
    } catch (const runtime::Error& e) {
        fail(e.message());
        return false;
    } catch (const std::exception& e) {
        fail(e.what());  // out of memory on a huge record, say
        return false;
    }
    // The success flag is not examined: a page that failed to bind only
    // leaves its pictures undrawn.
    Base->bind(stage, [onDone = std::move(onDone)](bool) {
        LetterChunkEffect = Base->getParticles(AssetNames::LetterChunks);
        BubbleEffect = Base->getParticles(AssetNames::Bubbles);
        ChainPieces = Base->getParticles(AssetNames::ChainPieces);
        if (onDone) onDone();
    });
    return true;
}

void Resources::reset() {
    if (Base) Base->unload();
    Base.reset();
    LetterChunkEffect.reset();
    BubbleEffect.reset();
    ChainPieces.reset();
    LoadError.reset();
}

}  // namespace gulpo
