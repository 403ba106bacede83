#pragma once
// The dialog over a paused level: go on playing, or go back to the title
// screen. It pops in on the application clock while the game clock is held.

#include <memory>

#include "gulpo/assets/GameAssets.h"
#include "runtime/Event.h"

namespace kivo {
class KivoStage;
}

namespace gulpo {

class Gameplay;

class PauseDialog {
public:
    // The open dialog, or none.
    static kivo::KivoObjectPtr Dialog;

    // Opens the dialog in the middle of the screen on `stage`; nothing when
    // it is open. Its buttons go back to the menu or resume `field`, if it
    // is still there.
    static void show(kivo::KivoStage& stage, std::weak_ptr<Gameplay> field);
    // Takes the dialog off the stage.
    static void close();

private:
    static PauseDialogParts Parts;
    static runtime::EventListenerPtr MenuListener;
    static runtime::EventListenerPtr ResumeListener;
};

}  // namespace gulpo
