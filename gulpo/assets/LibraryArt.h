#pragma once
// The screens' pictures from the game's asset library: the "LevelButton" and
// "PauseDialog" animations with their named instances, and the title in the
// munchie font. A missing resource is logged and leaves an empty picture.

#include "gulpo/assets/GameArt.h"

namespace gulpo {

class LibraryArt : public GameArt {
public:
    static constexpr const char* LibraryName = "gulpoassets";
    static constexpr const char* TitleFont = "chalkboardse-bold63";

    LevelButtonParts levelButton() override;
    TextLine title(const std::string& text) override;
    PauseDialogParts pauseDialog() override;

    // A player of the library's animation on the application clock, or none.
    static kivo::KivoObjectPtr makeAnim(const std::string& name);
    // A named instance of a player, or none.
    static kivo::KivoObjectPtr inst(const kivo::KivoObjectPtr& anim, const std::string& name);
};

}  // namespace gulpo
