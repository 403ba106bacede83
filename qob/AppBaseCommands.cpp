// The application's own developer-console commands. They are built at
// start-up whether or not a console is ever created; the console lists and
// runs them once it exists.
#include <memory>

#include "qob/AppBase.h"
#include "qob/Log.h"
#include "qob/graphic/GraphicUtil.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/system/Clipboard.h"

namespace qob {

namespace {

// Above every listener the application itself would register.
constexpr int kProbePriority = 1000000;

// Logs the path from the object under the next press to the stage, once.
void armDisplayProbe() {
    runtime::Stage& stage = runtime::NativeApp::get().stage();
    auto probe = std::make_shared<runtime::EventListenerPtr>();
    *probe = runtime::makeListenerFor<runtime::MouseEvent>([probe](runtime::MouseEvent& e) {
        runtime::EventListenerPtr self = std::move(*probe);  // breaks the listener's cycle
        runtime::NativeApp::get().stage().removeEventListener(runtime::MouseEvent::MOUSE_DOWN, self, true);
        Log::info(GraphicUtil::probeDisplayList(e.stageX, e.stageY));
    });
    stage.addEventListener(runtime::MouseEvent::MOUSE_DOWN, *probe, true, kProbePriority);
}

}  // namespace

CommandTable AppBase::buildCommands() {
    CommandTable table;
    table["showfps"] = {"", "Shows/hides an onscreen FPS display",
                        [this](const std::vector<std::string>&) { showFPS(!isFPSShowing()); }};
    table["dumpdisplay"] = {
        "", "Puts a description of the entire stage display list in the clipboard",
        [](const std::vector<std::string>&) {
            runtime::Clipboard::setText(GraphicUtil::debugDisplayList(runtime::NativeApp::get().stage()));
        }};
    table["probedisplay"] = {"", "Prints a path from the clicked object to the stage",
                             [](const std::vector<std::string>&) { armDisplayProbe(); }};
    return table;
}

}  // namespace qob
