#pragma once
// The one way the game reaches its pictures, fonts and particle effects:
// the screens' level buttons, title and pause dialog, and the play field's
// animations, pictures, munchie font and effects, all by the names of
// AssetNames.h. The game draws with the asset library's (LibraryAssets);
// tests install pictures of their own in Current.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "gulpo/assets/AssetNames.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/particles/KivoParticles.h"
#include "kivo/text/KivoFont.h"
#include "qob/Time.h"

namespace gulpo {

// The named pieces of a level button's picture.
struct LevelButtonParts {
    kivo::KivoObjectPtr Assembly;               // the whole picture; receives the presses
    kivo::KivoObjectPtr LevelName;              // a text object showing the level's number
    std::array<kivo::KivoObjectPtr, 3> Frames;  // star1 to star3
    std::array<kivo::KivoObjectPtr, 3> Filled;  // each frame's filled star
    kivo::KivoObjectPtr Chains;
    // One short burst of chain pieces, or none when the effect is missing.
    std::function<kivo::KivoObjectPtr()> ChainBurst;
};

// The pause dialog's picture and its two buttons.
struct PauseDialogParts {
    kivo::KivoObjectPtr Dialog;
    kivo::KivoObjectPtr MenuButton;
    kivo::KivoObjectPtr ResumeButton;
};

// A line of text ready to place, and its width in logical pixels.
struct TextLine {
    kivo::KivoObjectPtr Text;
    double Width = 0;
};

class GameAssets {
public:
    virtual ~GameAssets() = default;

    // The assets the game draws with; the library's unless a test installed
    // its own. Reset to the library's by the game's resetStatics().
    static std::shared_ptr<GameAssets> Current;

    // ---- the screens, on the application clock ----------------------------
    // A fresh level button with its named pieces.
    virtual LevelButtonParts levelButton() = 0;
    // The title in the munchie font.
    virtual TextLine title(const std::string& text) = 0;
    // A fresh pause dialog.
    virtual PauseDialogParts pauseDialog() = 0;

    // ---- the play field ---------------------------------------------------
    // The animation, its frames on `clock`; its named parts are found with part().
    virtual kivo::KivoObjectContainerPtr anim(const AssetNames::Animation& which, qob::Time& clock) = 0;
    virtual kivo::KivoObjectPtr image(const AssetNames::Picture& which) = 0;
    // The bitmap font of that registry name, or none.
    virtual kivo::KivoFontPtr font(const std::string& name) = 0;
    // The particle effect, or none.
    virtual kivo::KivoParticlesPtr effect(const std::string& name) = 0;

    // A named part of an animation made by anim(): an instance of the
    // library's player, or a child of that ID in other pictures; or none.
    static kivo::KivoObjectPtr part(kivo::KivoObjectContainer& anim, const std::string& name);
    // Sets the text of a text object; anything else is left alone.
    static void setText(kivo::KivoObject* textObject, const std::string& text);
};

}  // namespace gulpo
