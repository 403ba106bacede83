#pragma once
// Plain pictures for tests that run the game without its asset library:
// coloured rectangles laid out like the library's animations, with the same
// named parts at the places the game expects them (the shark's head, fin and
// tail, the thought bubble's letter, the scenery's coin slots), and plain
// pieces for the screens, so a test sees exactly what is shown. A test
// installs them in gulpo::GameAssets::Current (or hands them to a play field).

#include "gulpo/assets/GameAssets.h"

namespace gulpotest {

class StandInAssets : public gulpo::GameAssets {
public:
    int ChainBursts = 0;  // how many chain bursts the level buttons asked for

    gulpo::LevelButtonParts levelButton() override;
    gulpo::TextLine title(const std::string& text) override;
    gulpo::PauseDialogParts pauseDialog() override;

    kivo::KivoObjectContainerPtr anim(const gulpo::AssetNames::Animation& which, qob::Time& clock) override;
    kivo::KivoObjectPtr image(const gulpo::AssetNames::Picture& which) override;
    // The registered font of that name, or none (tests rarely register one).
    kivo::KivoFontPtr font(const std::string& name) override;
    // The effect of a library a test loaded, or none.
    kivo::KivoParticlesPtr effect(const std::string& name) override;
};

}  // namespace gulpotest
