// The application's own developer-console commands. They are built at
// start-up whether or not a console is ever created; the console lists and
// runs them once it exists.
#include <memory>
#include <utility>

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

// The armed probe. A press on an object reaches the stage's capture
// listener; a press on the stage itself (nothing of the display list under
// it) reaches only its target-phase listener, so both listen.
struct DisplayProbe {
    runtime::EventListenerPtr capture, target;
};
DisplayProbe& displayProbe() {
    static DisplayProbe probe;
    return probe;
}

// Disarms the probe; gives its listeners, which may be running.
DisplayProbe disarmDisplayProbe() {
    DisplayProbe armed = std::exchange(displayProbe(), {});
    runtime::Stage& stage = runtime::NativeApp::get().stage();
    if (armed.capture) stage.removeEventListener(runtime::MouseEvent::MOUSE_DOWN, armed.capture, true);
    if (armed.target) stage.removeEventListener(runtime::MouseEvent::MOUSE_DOWN, armed.target, false);
    return armed;
}

// Logs the path from the object under the next press to the stage, once.
void armDisplayProbe() {
    disarmDisplayProbe();
    const auto onPress = [](runtime::MouseEvent& e) {
        const DisplayProbe running = disarmDisplayProbe();  // alive until this call returns
        Log::info(GraphicUtil::probeDisplayList(e.stageX, e.stageY));
    };
    DisplayProbe& probe = displayProbe();
    probe.capture = runtime::makeListenerFor<runtime::MouseEvent>(onPress);
    probe.target = runtime::makeListenerFor<runtime::MouseEvent>(onPress);
    runtime::Stage& stage = runtime::NativeApp::get().stage();
    stage.addEventListener(runtime::MouseEvent::MOUSE_DOWN, probe.capture, true, kProbePriority);
    stage.addEventListener(runtime::MouseEvent::MOUSE_DOWN, probe.target, false, kProbePriority);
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
