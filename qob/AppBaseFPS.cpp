// AppBase's frames-per-second box, drawn on the runtime's vector display list.
#include <string>

#include "qob/AppBase.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/display/TextFormat.h"

namespace qob {

std::shared_ptr<runtime::Sprite> AppBase::FPSDisplayBox;
std::shared_ptr<runtime::TextField> AppBase::FPSDisplay;

// The box and its label are set and cleared together: isFPSShowing looks at the box, while onFrame
// writes to the label whenever there is one.
void AppBase::showFPS(bool show) {
    runtime::Stage& stage = runtime::NativeApp::get().stage();
    if (!show) {
        // The box may already have been taken off its parent elsewhere, so removal depends on it
        // still having one.
        if (FPSDisplayBox && FPSDisplayBox->parent()) stage.removeChild(*FPSDisplayBox);
        FPSDisplayBox.reset();
        FPSDisplay.reset();
        return;
    }
    if (FPSDisplayBox) return;
    auto box = std::make_shared<runtime::Sprite>();
    box->setX(0);
    // 16 is the height of the box; in a window 600 high it covers 584 to 600.
    box->setY(ScreenHeight - 16);
    box->graphics().beginFill(0x000000, 0.8);
    box->graphics().drawRect(0, 0, 30, 16);
    box->graphics().endFill();

    auto label = std::make_shared<runtime::TextField>();
    label->setX(2);
    label->setY(2);
    label->setSelectable(false);
    // A 26-wide label at x 2 leaves 2 units free on each side of the 30-wide box.
    label->setBoxWidth(26);
    label->setBoxHeight(14);
    runtime::TextFormat format("Arial", 10, 0xFFFFFF);
    format.align = runtime::TextFormatAlign::RIGHT;
    label->setDefaultTextFormat(format);
    label->setAlpha(0.8);
    box->addChild(label);
    stage.addChild(box);
    FPSDisplayBox = box;
    // The label stays blank until the next measurement in onFrame fills it.
    FPSDisplay = label;
}

}  // namespace qob
