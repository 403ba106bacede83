#pragma once
// Where the game's screens get their pictures: level buttons, the title text
// and the pause dialog. Current starts as the art of the game's asset library
// (LibraryArt); tests set simpler art of their own.

#include <memory>
#include <string>

#include "gulpo/screens/LevelButton.h"
#include "kivo/display/KivoObject.h"

namespace gulpo {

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

class GameArt {
public:
    virtual ~GameArt() = default;

    static std::shared_ptr<GameArt> Current;

    // A fresh "LevelButton" with its named pieces (application clock).
    virtual LevelButtonParts levelButton() = 0;
    // The title in the munchie font.
    virtual TextLine title(const std::string& text) = 0;
    // A fresh "PauseDialog" (application clock).
    virtual PauseDialogParts pauseDialog() = 0;
};

}  // namespace gulpo
