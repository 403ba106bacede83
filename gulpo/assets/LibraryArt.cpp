/*
 * Builds the screens' pictures from library animations run by KivoAnim and looks up their pieces
 * by instance name. levelButton and pauseDialog both call makeAnim for the whole picture and then
 * inst for each piece; title makes a static text from the registered font. A failed build still
 * gives an empty container, while the pieces looked up in it come back null, so users of the parts
 * must allow for null pieces.
 */
#include "gulpo/assets/LibraryArt.h"

#include <array>

#include "gulpo/assets/GameplayAssets.h"
#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoStaticText.h"
#include "kivo/text/KivoFont.h"
#include "qob/Log.h"
#include "runtime/Error.h"

namespace gulpo {

namespace {

constexpr double CHAIN_BURST_LIFETIME = 0.01;

}  // namespace

kivo::KivoObjectPtr LibraryArt::makeAnim(const std::string& name) {
    auto data = kivo::KivoLibrary::getAnimData(kivo::ResourceCouplet{LibraryName, name});
    if (!data) {
        qob::Log::error("Missing animation: " + name);
        return std::make_shared<kivo::KivoObjectContainer>();
    }
    try {
        return std::make_shared<kivo::KivoAnim>(data);
    } catch (const runtime::Error& e) {
        // Names the textures that failed; the exception's own message serves when the walk finds
        // none.
        const std::string parts = GameplayAssets::unbuildableParts(name);
        qob::Log::warning("Missing animation: " + name + " (" + (parts.empty() ? e.message() : parts) +
                          "; the game goes on without it)");
        return std::make_shared<kivo::KivoObjectContainer>();
    }
}

kivo::KivoObjectPtr LibraryArt::inst(const kivo::KivoObjectPtr& anim, const std::string& name) {
    // A null anim or an empty container fails this cast too, so lookups can be chained without
    // checks.
    auto* player = dynamic_cast<kivo::KivoAnim*>(anim.get());
    if (!player) return nullptr;
    auto found = player->Insts.find(name);
    return found == player->Insts.end() ? nullptr : found->second;
}

LevelButtonParts LibraryArt::levelButton() {
    LevelButtonParts parts;
    parts.Assembly = makeAnim("LevelButton");
    parts.LevelName = inst(parts.Assembly, "LevelName");
    static const std::array<const char*, 3> frames = {"star1", "star2", "star3"};
    for (size_t i = 0; i < frames.size(); ++i) {
        parts.Frames[i] = inst(parts.Assembly, frames[i]);
        // The filled star is nested inside its frame. With star2 absent, Frames[1] is null and so
        // Filled[1] is null as well.
        parts.Filled[i] = inst(parts.Frames[i], "star");
    }
    parts.Chains = inst(parts.Assembly, "chains");
    parts.ChainBurst = []() -> kivo::KivoObjectPtr {
        // Looked up at each burst, not when the button is made, so an effect loaded later is still
        // found.
        auto effect = kivo::KivoLibrary::getParticles(kivo::ResourceCouplet{LibraryName, "ChainPieces"});
        if (!effect) return nullptr;
        return std::make_shared<kivo::KivoEmitter>(effect, CHAIN_BURST_LIFETIME);
    };
    return parts;
}

TextLine LibraryArt::title(const std::string& text) {
    auto font = kivo::KivoFont::Registry.find(TitleFont);
    if (font == kivo::KivoFont::Registry.end() || !font->second) {
        qob::Log::error(std::string("Missing font: ") + TitleFont);
        return {std::make_shared<kivo::KivoObjectContainer>(), 0};
    }
    auto line = std::make_shared<kivo::KivoStaticText>(font->second, text);
    return {line, line->getTextWidth()};
}

PauseDialogParts LibraryArt::pauseDialog() {
    PauseDialogParts parts;
    parts.Dialog = makeAnim("PauseDialog");
    parts.MenuButton = inst(parts.Dialog, "MenuButton");
    parts.ResumeButton = inst(parts.Dialog, "ResumeButton");
    return parts;
}

}  // namespace gulpo
