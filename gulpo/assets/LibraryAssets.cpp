/*
 * Serves the game's assets by looking names up in the Kivo library and font registry, and covers
 * failures so that callers can carry on. The level button, pause dialog and play field animations
 * go through animOr, which tries to build a KivoAnim and otherwise reports the failure and returns
 * a placeholder. image falls back to a placeholder too, while font and effect return null. Lookups
 * happen at call time, so the object can be created before the library is loaded. Warnings are
 * filtered through Reported, which belongs to the instance.
 */
#include "gulpo/assets/LibraryAssets.h"

#include <vector>

#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoEmitter.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoQuad.h"
#include "kivo/display/KivoStaticText.h"
#include "qob/Log.h"
#include "runtime/Error.h"

namespace gulpo {

namespace {

constexpr double CHAIN_BURST_LIFETIME = 0.01;
constexpr double PLACEHOLDER_ALPHA = 0.5;

kivo::KivoObjectPtr inst(const kivo::KivoObjectPtr& anim, const std::string& name) {
    // Works for a player and for a placeholder alike. A null anim fails the cast and gives null,
    // which lets levelButton look inside a frame that was not found.
    auto* container = dynamic_cast<kivo::KivoObjectContainer*>(anim.get());
    return container ? GameAssets::part(*container, name) : nullptr;
}

}  // namespace

// ---- what the library lacks ------------------------------------------------------------

void LibraryAssets::reportMissing(const std::string& kind, const std::string& name, const std::string& reason) {
    // Only the first insert of a key succeeds, so a repeated request stays silent; a new
    // LibraryAssets starts with an empty set and warns again.
    if (Reported.insert(kind + " " + name).second)
        qob::Log::warning("Missing " + kind + ": " + name + " (" + (reason.empty() ? "" : reason + "; ") +
                          "the game goes on without it)");
}

kivo::KivoObjectContainerPtr LibraryAssets::placeholder(const AssetNames::Box& box) {
    auto holder = std::make_shared<kivo::KivoObjectContainer>();
    // Must come before the casts: a negative double converted to unsigned is undefined. A box of
    // zeros gives an empty, non-null holder.
    if (box.width <= 0 || box.height <= 0) return holder;
    auto quad = std::make_shared<kivo::KivoQuad>(static_cast<uint32_t>(box.width), static_cast<uint32_t>(box.height),
                                                 PlaceholderColour);
    // For Shark's box {-110, -65, 215, 100} the quad spans x -110 to 105 and y -65 to 35 around
    // the holder's origin.
    quad->setX(box.x);
    quad->setY(box.y);
    quad->alpha = PLACEHOLDER_ALPHA;
    holder->addChild(quad);
    return holder;
}

std::string LibraryAssets::unbuildableParts(const std::string& name) {
    auto library = kivo::KivoLibrary::find(AssetNames::LibraryKey);
    std::string found;
    std::set<std::string> seen;
    std::vector<std::string> pending{name};
    // The animation and those nested in it, each once, so a loop ends.
    while (!pending.empty() && library) {
        const std::string at = pending.back();
        pending.pop_back();
        auto data = library->getAnimData(at);
        // Data is checked first, so an unknown name is skipped without being recorded. An
        // animation used by several others is walked once.
        if (!data || !seen.insert(at).second) continue;
        for (const kivo::RenderObjectData& record : data->RenderObjects) {
            if (record.Type == kivo::RenderObjectData::ANIM) pending.push_back(record.dataString());
            if (record.Type != kivo::RenderObjectData::IMAGE) continue;
            try {
                // Only the exception matters here; the returned texture is discarded.
                library->getTexture(record.dataString());
            } catch (const runtime::Error& e) {
                found +=
                    (found.empty() ? "" : ", ") + std::string("texture ") + record.dataString() + ": " + e.message();
            }
        }
    }
    return found;
}

kivo::KivoObjectContainerPtr LibraryAssets::animOr(const std::string& name, qob::Time* clock,
                                                   const AssetNames::Box& box) {
    if (auto data = kivo::KivoLibrary::getAnimData(kivo::ResourceCouplet{AssetNames::LibraryKey, name})) {
        try {
            return std::make_shared<kivo::KivoAnim>(data, clock);
        } catch (const runtime::Error& e) {
            // The walk is made only after a failed build; if it finds no bad texture, the
            // exception's message is the reason.
            const std::string parts = unbuildableParts(name);
            reportMissing("animation", name, parts.empty() ? e.message() : parts);
        }
    } else {
        reportMissing("animation", name);
    }
    return placeholder(box);
}

// ---- the screens -----------------------------------------------------------------------

LevelButtonParts LibraryAssets::levelButton() {
    LevelButtonParts parts;
    // The empty box makes a missing button an empty container, in which the lookups below find
    // nothing and leave null pieces.
    parts.Assembly = animOr(AssetNames::LevelButton, nullptr, {});
    parts.LevelName = inst(parts.Assembly, "LevelName");
    static const std::array<const char*, 3> frames = {"star1", "star2", "star3"};
    for (size_t i = 0; i < frames.size(); ++i) {
        parts.Frames[i] = inst(parts.Assembly, frames[i]);
        parts.Filled[i] = inst(parts.Frames[i], "star");
    }
    parts.Chains = inst(parts.Assembly, "chains");
    // The button may outlive these assets (a test installs others): the burst looks the effect up itself.
    parts.ChainBurst = []() -> kivo::KivoObjectPtr {
        auto burst =
            kivo::KivoLibrary::getParticles(kivo::ResourceCouplet{AssetNames::LibraryKey, AssetNames::ChainPieces});
        if (!burst) return nullptr;
        return std::make_shared<kivo::KivoEmitter>(burst, CHAIN_BURST_LIFETIME);
    };
    return parts;
}

TextLine LibraryAssets::title(const std::string& text) {
    auto titleFont = font(AssetNames::MunchieFont);
    // font has already dealt with the warning; width 0 goes with the empty picture.
    if (!titleFont) return {std::make_shared<kivo::KivoObjectContainer>(), 0};
    auto line = std::make_shared<kivo::KivoStaticText>(titleFont, text);
    return {line, line->getTextWidth()};
}

PauseDialogParts LibraryAssets::pauseDialog() {
    PauseDialogParts parts;
    parts.Dialog = animOr(AssetNames::PauseDialog, nullptr, {});
    parts.MenuButton = inst(parts.Dialog, "MenuButton");
    parts.ResumeButton = inst(parts.Dialog, "ResumeButton");
    return parts;
}

// ---- the play field --------------------------------------------------------------------

kivo::KivoObjectContainerPtr LibraryAssets::anim(const AssetNames::Animation& which, qob::Time& clock) {
    return animOr(which.Name, &clock, which.Covers);
}

kivo::KivoObjectPtr LibraryAssets::image(const AssetNames::Picture& which) {
    if (auto library = kivo::KivoLibrary::find(AssetNames::LibraryKey)) {
        try {
            if (auto texture = library->getTexture(which.ID)) return std::make_shared<kivo::KivoImage>(texture);
        } catch (const runtime::Error& e) {
            reportMissing("texture", which.ID, e.message());
        }
    } else {
        reportMissing("texture", which.ID);
    }
    // Reached when the library is absent, the texture is null or its loading threw.
    return placeholder(which.Covers);
}

kivo::KivoFontPtr LibraryAssets::font(const std::string& name) {
    auto it = kivo::KivoFont::Registry.find(name);
    // An entry can exist with a null font, so both tests are needed.
    if (it != kivo::KivoFont::Registry.end() && it->second) return it->second;
    reportMissing("font", name);
    return nullptr;
}

kivo::KivoParticlesPtr LibraryAssets::effect(const std::string& name) {
    auto found = kivo::KivoLibrary::getParticles(kivo::ResourceCouplet{AssetNames::LibraryKey, name});
    if (!found) reportMissing("particle effect", name);
    return found;
}

}  // namespace gulpo
