#include "gulpo/assets/GameplayAssets.h"

#include "gulpo/play/Gameplay.h"

#include <map>
#include <set>
#include <vector>

#include "kivo/KivoLibrary.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"
#include "kivo/display/KivoDynamicText.h"
#include "kivo/display/KivoImage.h"
#include "kivo/display/KivoQuad.h"
#include "qob/Log.h"
#include "runtime/Error.h"

namespace gulpo {

namespace {

// One shape of a stand-in animation: a quad, optionally inside a named part.
struct Shape {
    std::string part;  // empty: directly in the animation
    double x, y;
    // A width of 0 draws nothing: makeAnim still creates the named part, such as coin1, but adds
    // no quad to it.
    uint32_t w, h, color;
};

// The stand-in pictures, laid out like the library's animations: the same
// named parts at the places the game expects them.
const std::map<std::string, std::vector<Shape>>& standInShapes() {
    static const std::map<std::string, std::vector<Shape>> shapes = {
        {"Shark",
         {{"tail", -110, -25, 40, 50, 0x4A6A8A},
          {"", -80, -35, 150, 70, 0x6A8AAA},
          {"fin", -20, -65, 40, 30, 0x4A6A8A},
          {"head_closed", 60, -30, 45, 60, 0x6A8AAA},
          {"head_open", 60, -30, 45, 60, 0xCC4444}}},
        {"ThoughtBubble", {{"", -55, -250, 110, 100, 0xFFFFFF}, {"", -10, -150, 20, 20, 0xFFFFFF}}},
        {"Wave", {{"", -20, -8, 40, 8, 0xCCEEFF}}},
        {"scenery.Piling",
         {{"", -20, -220, 40, 220, 0x8A6A4A},
          {"coin1", 0, -200, 0, 0, 0},
          {"coin2", 0, -150, 0, 0, 0},
          {"coin3", 0, -100, 0, 0, 0}}},
        {"scenery.Coral1",
         {{"", -40, -80, 80, 80, 0xEE7788},
          {"coin1", -25, -60, 0, 0, 0},
          {"coin2", 0, -70, 0, 0, 0},
          {"coin3", 25, -60, 0, 0, 0}}},
        {"scenery.Coral2",
         {{"", -35, -90, 70, 90, 0xDD9944},
          {"coin1", -20, -70, 0, 0, 0},
          {"coin2", 0, -80, 0, 0, 0},
          {"coin3", 20, -70, 0, 0, 0}}},
    };
    return shapes;
}

// Returns the container a shape belongs in, creating the named child on first use. The returned
// reference stays usable because anim holds the new part; two shapes with the same part name share
// one container.
kivo::KivoObjectContainer& partFor(kivo::KivoObjectContainer& anim, const std::string& name) {
    if (name.empty()) return anim;
    if (auto* found = dynamic_cast<kivo::KivoObjectContainer*>(anim.findChild(name))) return *found;
    auto part = std::make_shared<kivo::KivoObjectContainer>();
    part->ID = name;
    anim.addChild(part);
    return *part;
}

// A library that is loaded but lacks a resource is logged, once for each
// name; without a library the stand-ins are expected and nothing is logged.
void reportMissing(const std::string& kind, const std::string& name, const std::string& reason = "") {
    if (!kivo::KivoLibrary::find(GameplayAssets::LibraryName)) return;
    // insert reports true only for a key not seen before. The kind is part of the key, so a font
    // and a texture of the same name are warned about separately.
    if (GameplayAssets::Reported.insert(kind + " " + name).second)
        qob::Log::warning("Missing " + kind + ": " + name + " (" + (reason.empty() ? "" : reason + "; ") +
                          "the game goes on without it)");
}

}  // namespace

std::set<std::string> GameplayAssets::Reported;

void GameplayAssets::forgetReported() { Reported.clear(); }

std::string GameplayAssets::unbuildableParts(const std::string& name) {
    auto library = kivo::KivoLibrary::find(LibraryName);
    std::string found;
    std::set<std::string> seen;
    std::vector<std::string> pending{name};
    // The animation and those nested in it, each once, so a loop ends.
    while (!pending.empty() && library) {
        // Copied, not referenced, because pop_back destroys the element.
        const std::string at = pending.back();
        pending.pop_back();
        auto data = library->getAnimData(at);
        // If A nests B and B nests A, the second visit to A fails the insert and the list runs
        // dry. A nested animation without data is passed over, so the result names textures only.
        if (!data || !seen.insert(at).second) continue;
        for (const kivo::RenderObjectData& record : data->RenderObjects) {
            if (record.Type == kivo::RenderObjectData::ANIM) pending.push_back(record.dataString());
            if (record.Type != kivo::RenderObjectData::IMAGE) continue;
            try {
                // Called only to see whether it throws; the texture itself is dropped.
                library->getTexture(record.dataString());
            } catch (const runtime::Error& e) {
                found +=
                    (found.empty() ? "" : ", ") + std::string("texture ") + record.dataString() + ": " + e.message();
            }
        }
    }
    return found;
}

kivo::KivoObjectContainerPtr GameplayAssets::makeAnim(const std::string& name, qob::Time* clock) {
    if (auto data = kivo::KivoLibrary::getAnimData({LibraryName, name})) {
        try {
            return std::make_shared<kivo::KivoAnim>(data, clock);
        } catch (const runtime::Error& e) {
            // A picture it needs is damaged or gone: the stand-in takes its place.
            const std::string parts = unbuildableParts(name);
            reportMissing("animation", name, parts.empty() ? e.message() : parts);
        }
    } else {
        reportMissing("animation", name);
    }
    auto anim = std::make_shared<kivo::KivoObjectContainer>();
    const auto& shapes = standInShapes();
    auto it = shapes.find(name);
    // A name outside the table yields an empty container, not null.
    if (it == shapes.end()) {
        return anim;
    }
    for (const auto& s : it->second) {
        auto& holder = partFor(*anim, s.part);
        if (s.w == 0) continue;
        auto quad = std::make_shared<kivo::KivoQuad>(s.w, s.h, s.color);
        // Coordinates are local to the holder. The tail's quad, at -110 and -25 with size 40 by
        // 50, spans x -110 to -70 and y -25 to 25.
        quad->setX(s.x);
        quad->setY(s.y);
        holder.addChild(quad);
    }
    if (name == "ThoughtBubble") {
        kivo::KivoObjectPtr letter;
        if (auto f = font("chalkboardse-bold63")) {
            letter = std::make_shared<kivo::KivoDynamicText>(f);
        } else {
            // Without the font an empty container takes the letter's place, so part() still finds
            // ThoughtLetter and setText leaves it alone.
            letter = std::make_shared<kivo::KivoObjectContainer>();
        }
        letter->ID = "ThoughtLetter";
        // Half-way down the bubble's large quad, which spans y -250 to -150.
        letter->setY(-200);
        anim->addChild(letter);
    }
    return anim;
}

kivo::KivoObjectPtr GameplayAssets::part(kivo::KivoObjectContainer& anim, const std::string& name) {
    if (auto* player = dynamic_cast<kivo::KivoAnim*>(&anim)) {
        auto it = player->Insts.find(name);
        return it == player->Insts.end() ? nullptr : it->second;
    }
    kivo::KivoObject* found = anim.findChild(name);
    if (!found || !found->parent()) return nullptr;
    auto* holder = found->parent();
    return holder->getChildAt(holder->getChildIndex(found));
}

kivo::KivoObjectPtr GameplayAssets::makeImage(const std::string& textureID, const kivo::Rectangle& fallback,
                                              uint32_t colour) {
    if (auto library = kivo::KivoLibrary::find(LibraryName)) {
        try {
            if (auto texture = library->getTexture(textureID)) return std::make_shared<kivo::KivoImage>(texture);
        } catch (const runtime::Error& e) {
            reportMissing("texture", textureID, e.message());
        }
    }
    auto holder = std::make_shared<kivo::KivoObjectContainer>();
    // The casts drop fractions, so 50.9 becomes 50; width and height must not be negative, since
    // converting a negative double to unsigned is undefined.
    auto quad = std::make_shared<kivo::KivoQuad>(static_cast<uint32_t>(fallback.width),
                                                 static_cast<uint32_t>(fallback.height), colour);
    // The offset sits on the quad inside the holder, so a caller can place the returned object
    // without losing it.
    quad->setX(fallback.x);
    quad->setY(fallback.y);
    holder->addChild(quad);
    return holder;
}

kivo::KivoFontPtr GameplayAssets::font(const std::string& name) {
    auto it = kivo::KivoFont::Registry.find(name);
    // An entry holding a null font counts as missing.
    if (it != kivo::KivoFont::Registry.end() && it->second) return it->second;
    reportMissing("font", name);
    return nullptr;
}

kivo::KivoParticlesPtr GameplayAssets::effect(const std::string& name) {
    auto effect = kivo::KivoLibrary::getParticles({LibraryName, name});
    if (!effect) reportMissing("particle effect", name);
    return effect;
}

void GameplayAssets::setText(kivo::KivoObject* textObject, const std::string& text) {
    // A null textObject does nothing, since dynamic_cast of a null pointer gives null.
    if (auto* t = dynamic_cast<kivo::KivoBaseText*>(textObject)) t->setText(text);
}

}  // namespace gulpo
