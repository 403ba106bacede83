/*
 * Keeps at most one pause dialog in static state: show() takes its parts from the current assets,
 * centres it and wires its buttons, and close() takes it down. Either button closes the dialog
 * first and then calls the game, which is held weakly and skipped when gone.
 */
#include "gulpo/screens/PauseDialog.h"

#include "gulpo/ScreenMetrics.h"
#include "gulpo/play/Gameplay.h"
#include "gulpo/screens/Retired.h"
#include "kivo/display/KivoStage.h"
#include "kivo/events/TouchEvent.h"
#include "qob/easing/EaseAny.h"
#include "qob/easing/Easers.h"

namespace gulpo {

kivo::KivoObjectPtr PauseDialog::Dialog;
PauseDialogParts PauseDialog::Parts;
runtime::EventListenerPtr PauseDialog::MenuListener;
runtime::EventListenerPtr PauseDialog::ResumeListener;

namespace {

constexpr double POP_TIME = 0.3;

}  // namespace

void PauseDialog::show(kivo::KivoStage& stage, std::weak_ptr<Gameplay> field) {
    // An open dialog keeps the field it was opened with; a second call does not replace it.
    if (Dialog || !GameAssets::Current) return;
    Parts = GameAssets::Current->pauseDialog();
    Dialog = Parts.Dialog;
    Dialog->setX(ScreenMetrics::LogicalScreenWidth / 2.0);
    Dialog->setY(ScreenMetrics::LogicalScreenHeight / 2.0);
    stage.addChild(Dialog);

    // The dialog's buttons hold the listeners only weakly: the statics keep them.
    MenuListener = runtime::makeListener([field](runtime::Event&) {
        close();
        if (auto game = field.lock()) game->backToMenu();
    });
    ResumeListener = runtime::makeListener([field](runtime::Event&) {
        close();
        if (auto game = field.lock()) game->resume();
    });
    if (Parts.MenuButton) Parts.MenuButton->weakListen(kivo::TouchEvent::DOWN, MenuListener);
    if (Parts.ResumeButton) Parts.ResumeButton->weakListen(kivo::TouchEvent::DOWN, ResumeListener);

    qob::EaseAny::start(Dialog, qob::Easers::elastic, POP_TIME)->add("scaleX", 0, 1)->add("scaleY", 0, 1);
}

void PauseDialog::close() {
    if (!Dialog) return;
    // The press that closes the dialog is still being delivered to it: keep it alive until then.
    auto closing = std::move(Dialog);
    Dialog.reset();
    closing->removeFromParent();
    // The listeners are left in place, since one of them may be running this very call and
    // dropping it could destroy its lambda midway.
    Parts = {};
    Retired::keepUntilNextFrame(closing);
}

}  // namespace gulpo
