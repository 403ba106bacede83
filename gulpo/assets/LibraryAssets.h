#pragma once
// The game's assets from its bound asset library ("GulpoAssets"). The
// screens' animations run on the application clock, the play field's on the
// clock it gives.
//
// A resource the library lacks, or an animation it cannot build (a picture
// it shows is damaged or gone), is logged once as a warning naming it ("the
// game goes on without it") and replaced by a placeholder: a plain grey
// rectangle over the box AssetNames gives for it, or an empty picture where
// there is none. The play goes on around it; a placeholder has no named
// parts, which the game does without.

#include <set>
#include <string>

#include "gulpo/assets/GameAssets.h"

namespace gulpo {

class LibraryAssets : public GameAssets {
public:
    static constexpr uint32_t PlaceholderColour = 0x808080;

    LevelButtonParts levelButton() override;
    TextLine title(const std::string& text) override;
    PauseDialogParts pauseDialog() override;

    kivo::KivoObjectContainerPtr anim(const AssetNames::Animation& which, qob::Time& clock) override;
    kivo::KivoObjectPtr image(const AssetNames::Picture& which) override;
    kivo::KivoFontPtr font(const std::string& name) override;
    kivo::KivoParticlesPtr effect(const std::string& name) override;

    // The pictures of the animation (and of those nested in it) that the
    // library cannot give, as "texture page.name: reason, ..."; empty when
    // there are none.
    static std::string unbuildableParts(const std::string& name);
    // The placeholder for a missing resource covering `box`.
    static kivo::KivoObjectContainerPtr placeholder(const AssetNames::Box& box);

private:
    // The library's animation on `clock` (null: the application clock), or
    // the placeholder of `box`.
    kivo::KivoObjectContainerPtr animOr(const std::string& name, qob::Time* clock, const AssetNames::Box& box);
    // Logs a missing resource once ("kind name").
    void reportMissing(const std::string& kind, const std::string& name, const std::string& reason = "");

    std::set<std::string> Reported;
};

}  // namespace gulpo
