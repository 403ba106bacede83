#pragma once
// The engine demo's second screen: the game's asset library read from its
// file, bound to the stage, and its animations and particle effects played.
// The shark patrols with its fin and tail pulsing and blinks by its nested
// animation, a thought bubble above it shows a letter set by code, five
// level buttons show each of their looks (a click moves a button on to the
// next), and the three effects run side by side.
//
// A library that cannot be read or bound is reported in the log and in
// plain text on the screen.

#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoAnim.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStage.h"
#include "qob/Time.h"
#include "runtime/EventDispatcher.h"

class AnimScreen : public kivo::KivoObjectContainer {
public:
    ~AnimScreen() override;

    // Reads `libraryFile` and binds it to `stage`; the screen fills once the
    // pages have their pixels.
    void load(kivo::KivoStage& stage, const std::string& libraryFile);
    // One frame of dt seconds: the shark's patrol.
    void frame(double dt);

    bool ready() const { return Ready; }

private:
    void build();
    void buildShark();
    void buildButtons();
    void buildEffects();
    void showError(const std::string& message);
    void label(const std::string& text, double x, double y, int size = 18);
    // Locked, unlocked, one, two or three stars (0-4).
    static void setButtonLook(kivo::KivoAnim& button, int look);

    bool Ready = false;
    std::shared_ptr<kivo::KivoObjectContainer> Shark;    // patrols; holds picture and bubble
    std::shared_ptr<kivo::KivoObjectContainer> Picture;  // turns at the ends
    double Speed = 160;
    std::vector<std::shared_ptr<kivo::KivoAnim>> Buttons;
    std::vector<int> Looks;
    std::vector<runtime::EventListenerPtr> Listeners;
    std::vector<qob::Callback> Bursts;
};
