/*
 * Gives the assets interface its starting implementation and the two static helpers that hide
 * whether a picture is a KivoAnim or a plain container.
 */
#include "gulpo/assets/GameAssets.h"

#include "gulpo/assets/LibraryAssets.h"
#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoBaseText.h"

namespace gulpo {

std::shared_ptr<GameAssets> GameAssets::Current = std::make_shared<LibraryAssets>();

kivo::KivoObjectPtr GameAssets::part(kivo::KivoObjectContainer& anim, const std::string& name) {
    if (auto* player = dynamic_cast<kivo::KivoAnim*>(&anim)) {
        auto it = player->Insts.find(name);
        return it == player->Insts.end() ? nullptr : it->second;
    }
    // findChild gives a raw pointer, so the owning one is fetched again through the parent by
    // index.
    kivo::KivoObject* found = anim.findChild(name);
    if (!found || !found->parent()) return nullptr;
    auto* holder = found->parent();
    return holder->getChildAt(holder->getChildIndex(found));
}

void GameAssets::setText(kivo::KivoObject* textObject, const std::string& text) {
    if (auto* t = dynamic_cast<kivo::KivoBaseText*>(textObject)) t->setText(text);
}

}  // namespace gulpo
