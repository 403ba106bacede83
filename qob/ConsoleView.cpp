// The developer console on screen: creation, showing and hiding on the
// stage, the key and hot-corner triggers, resizing, the caret move one frame
// late, and the runtime's uncaught errors reported into the log.
#include <algorithm>
#include <cstdlib>

#include "qob/Console.h"
#include "qob/ui/QOBLog.h"
#include "qob/ui/QOBTextField.h"
#include "qob/ui/UIEvent.h"
#include "runtime/NativeApp.h"
#include "runtime/display/Stage.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/system/UncaughtErrorEvent.h"
#include "runtime/system/UncaughtErrors.h"

namespace qob {

std::shared_ptr<Console> Console::TheConsole;
double Console::HotCornerSize = 10;
bool Console::TildeTrigger = false;
bool Console::HotCornerTrigger = false;
// Counts the quick releases that follow a first one, so 2 stands for the third in a row.
int32_t Console::HotCornerClicks = 0;
int32_t Console::LastHotCornerClick = 0;

namespace {
constexpr uint32_t kBackground = 0x888888;
// The backtick appears as two numbers: this one is matched against keyCode in onStageKey, while 96
// is the character's ASCII value.
constexpr uint32_t kToggleKey = 192;
constexpr uint32_t kBacktick = 96;
constexpr int32_t kHotCornerPause = 300;
constexpr double kInputHeight = 20;
constexpr double kLogGap = 18;  // the input's top 2 pixels overlap the log view

runtime::Stage& appStage() { return runtime::NativeApp::get().stage(); }
}  // namespace

Console::Console() = default;

// These three listeners hold a raw pointer to the console and sit on objects that do not belong to
// it, so they must be removed here. The stage listeners are detached earlier, when dispose
// switches the triggers off.
Console::~Console() {
    auto& app = runtime::NativeApp::get();
    if (frame_) app.removeEventListener(runtime::NativeApp::ENTER_FRAME, frame_);
    if (resize_) app.removeEventListener(runtime::NativeApp::RESIZE, resize_);
    if (uncaught_)
        runtime::UncaughtErrors::dispatcher().removeEventListener(runtime::NativeApp::UNCAUGHT_ERROR, uncaught_);
}

void Console::init(const CommandTable* commands) {
    if (TheConsole) return;
    // The console unhooks itself from the application object when it goes,
    // so it must go before that object does at program end.
    static const bool disposeAtExit = std::atexit([] { dispose(); }) == 0;
    (void)disposeAtExit;
    // The constructor is private, so std::make_shared cannot be used here.
    TheConsole = std::shared_ptr<Console>(new Console());
    TheConsole->build();
    // Set only after build, so that messages sent to the view find the log widget already made.
    LogView = TheConsole.get();
    TheConsole->addBuiltInCommands();
    if (AppBase::TheApp) TheConsole->registerCommands(AppBase::TheApp->AppBaseCommands);
    if (commands) TheConsole->registerCommands(*commands);
}

void Console::build() {
    Height = AppBase::ScreenHeight * 0.2;
    Width = AppBase::ScreenWidth;
    drawBackground();

    // Here Log is the widget member, which hides the base class of the same name. With a Height of
    // 120 the log view is 102 high and the input starts at y 100, giving the overlap of 2.
    Log = std::make_shared<QOBLog>(static_cast<int32_t>(Width), static_cast<int32_t>(Height - kLogGap));
    addChild(Log);

    DictPtr inputStyle = Dict::create();
    inputStyle->set(Value("margin"), Value(0));
    Input = std::make_shared<QOBTextField>(static_cast<int32_t>(Width), static_cast<int32_t>(kInputHeight),
                                           Value(inputStyle));
    Input->setY(Height - kInputHeight);
    Input->setTextColor(InputColor);
    // A leading "^" excludes what follows: any character but the backtick may be typed, so the key
    // that toggles the console leaves no mark in the command line.
    Input->Text->setRestrict(std::string("^`"));
    Input->EventPassthroughCodes = std::vector<uint32_t>{kBacktick};
    addChild(Input);

    // Used only for Input and the console itself. Listeners on the application, the error
    // dispatcher and the stage get fields of their own, because removing them later takes the same
    // pointer.
    auto on = [this](runtime::EventDispatcher& target, const char* type, std::function<void()> fn,
                     bool capture = false) {
        auto l = runtime::makeListener([fn = std::move(fn)](runtime::Event&) { fn(); });
        target.addEventListener(type, l, capture);
        listeners_.push_back(l);
    };
    on(*Input, UIEvent::ENTER, [this] { onEnter(); });
    on(*Input, UIEvent::TAB, [this] { completeCommand(); });
    on(*Input, UIEvent::UP, [this] { historyUp(); });
    on(*Input, UIEvent::DOWN, [this] { historyDown(); });
    // In the capture phase: the log view, a panel, stops the presses on it,
    // and the press on its text has just given that text the focus.
    on(
        *this, runtime::MouseEvent::MOUSE_DOWN, [this] { Input->setFocus(); }, true);
    on(*this, runtime::MouseEvent::MOUSE_DOWN, [this] { Input->setFocus(); });  // on the console itself

    auto& app = runtime::NativeApp::get();
    frame_ = runtime::makeListener([this](runtime::Event&) { onFrame(); });
    app.addEventListener(runtime::NativeApp::ENTER_FRAME, frame_);
    // The size comes from AppBase's screen fields and not from the event, so those must be up to
    // date before this runs.
    resize_ =
        runtime::makeListener([this](runtime::Event&) { setSize(AppBase::ScreenWidth, AppBase::ScreenHeight * 0.3); });
    app.addEventListener(runtime::NativeApp::RESIZE, resize_);
    uncaught_ = runtime::makeListener([this](runtime::Event& e) { onUncaughtError(e); });
    runtime::UncaughtErrors::dispatcher().addEventListener(runtime::NativeApp::UNCAUGHT_ERROR, uncaught_);
    // The stage listeners are only created here; setTildeTrigger and setHotCornerTrigger attach
    // and detach them.
    stageKey_ = runtime::makeListener([this](runtime::Event& e) { onStageKey(e); });
    stageRelease_ = runtime::makeListener([this](runtime::Event& e) { onStageRelease(e); });
    stageReleaseAtStage_ = runtime::makeListener([this](runtime::Event& e) {
        // A release on a child also bubbles up to this listener after the capture listener has
        // counted it. The phase test keeps one release from counting twice.
        if (e.eventPhase() == runtime::EventPhase::AT_TARGET) onStageRelease(e);
    });
}

// The order matters: the trigger setters and hide return early without a console, so they must run
// before the reset. LogView is a plain pointer and is cleared before its object can go.
void Console::dispose() {
    if (!TheConsole) return;
    setTildeTrigger(false);
    setHotCornerTrigger(false);
    hide();
    LogView = nullptr;
    TheConsole.reset();
    HotCornerClicks = 0;
    LastHotCornerClick = 0;
}

void Console::drawBackground() {
    // Without this, a larger rectangle from before a resize would stay visible behind the new one.
    graphics().clear();
    graphics().beginFill(kBackground, 1);
    graphics().drawRect(0, 0, Width, Height);
    graphics().endFill();
}

void Console::setSize(double width, double height) {
    Width = width;
    Height = height;
    drawBackground();
    Log->resize(static_cast<int32_t>(width), static_cast<int32_t>(height - kLogGap));
    Input->resize(static_cast<int32_t>(width), static_cast<int32_t>(kInputHeight));
    Input->setY(height - kInputHeight);
    Input->setTextColor(InputColor);
}

// ---- showing --------------------------------------------------------------------

void Console::show() {
    // showForError comes through here for errors, so a console already open is left alone and the
    // focus is not taken again.
    if (!TheConsole || TheConsole->Shown) return;
    Console& c = *TheConsole;
    appStage().addChild(TheConsole);
    c.Shown = true;
    c.Input->Active = true;
    c.Input->setFocus();
}

void Console::hide() {
    if (!TheConsole || !TheConsole->Shown) return;
    Console& c = *TheConsole;
    c.Input->Active = false;
    // Drops the focus so that typing no longer goes to the hidden input.
    appStage().setFocus(nullptr);
    if (c.parent()) c.parent()->removeChild(c);
    c.Shown = false;
}

void Console::toggle() {
    if (!TheConsole) return;
    if (TheConsole->Shown) hide();
    else show();
}

// Shown is not consulted, so messages are collected while the console is hidden and can be read
// once it opens.
void Console::appendLog(const std::string& message, uint32_t color) {
    if (Log) Log->addItem(message, color);
}

void Console::showForError() { show(); }

// ---- triggers -------------------------------------------------------------------

void Console::setTildeTrigger(bool trigger) {
    // The comparison keeps adding and removing paired, so the listener is never added twice. A
    // call made before init is dropped, not remembered.
    if (!TheConsole || TildeTrigger == trigger) return;
    TildeTrigger = trigger;
    if (trigger) appStage().addEventListener(runtime::KeyboardEvent::KEY_DOWN, TheConsole->stageKey_);
    else appStage().removeEventListener(runtime::KeyboardEvent::KEY_DOWN, TheConsole->stageKey_);
}

void Console::setHotCornerTrigger(bool trigger) {
    if (!TheConsole || HotCornerTrigger == trigger) return;
    HotCornerTrigger = trigger;
    // In the capture phase, so that a release a widget keeps to itself still
    // counts, and at the target for releases on the bare stage.
    runtime::Stage& s = appStage();
    Console& c = *TheConsole;
    if (trigger) {
        s.addEventListener(runtime::MouseEvent::MOUSE_UP, c.stageRelease_, true);
        s.addEventListener(runtime::MouseEvent::MOUSE_UP, c.stageReleaseAtStage_, false);
    } else {
        s.removeEventListener(runtime::MouseEvent::MOUSE_UP, c.stageRelease_, true);
        s.removeEventListener(runtime::MouseEvent::MOUSE_UP, c.stageReleaseAtStage_, false);
    }
}

void Console::onStageKey(runtime::Event& e) {
    if (static_cast<runtime::KeyboardEvent&>(e).keyCode == kToggleKey) toggle();
}

// Releases at 1000, 1200 and 1400 on the timer give counts of 0, 1 and 2, and the third acts. A
// fourth at 1600 gives 3 and does nothing; a gap of 300 or more starts again at 0. Only the third
// release's position is tested, and only for opening.
void Console::onStageRelease(runtime::Event& e) {
    auto& m = static_cast<runtime::MouseEvent&>(e);
    const int32_t now = runtime::NativeApp::get().getTimer();
    if (now - LastHotCornerClick < kHotCornerPause) ++HotCornerClicks;
    else HotCornerClicks = 0;
    LastHotCornerClick = now;
    if (HotCornerClicks != 2) return;
    if (Shown) hide();
    else if (m.stageX <= HotCornerSize && m.stageY <= HotCornerSize) show();
}

// ---- each frame and errors --------------------------------------------------------

void Console::onEnter() {
    // The line is copied and the input cleared before the command runs, so text that a handler
    // puts into the input is not wiped afterwards.
    const std::string line = Input->getInput();
    Input->clear();
    handleInput(line);
}

void Console::onFrame() {
    // A negative value means no move is pending, as 0 is a real caret position. Resetting it below
    // makes each request apply once.
    if (MoveCaretPos < 0) return;
    Input->setCaretIndex(MoveCaretPos);
    MoveCaretPos = -1;
}

// The cast relies on this listener being registered for UNCAUGHT_ERROR alone. The event may carry
// an error object, an error event or just text, tried in that order.
void Console::onUncaughtError(runtime::Event& e) {
    auto& u = static_cast<runtime::UncaughtErrorEvent&>(e);
    if (const runtime::Error* err = u.error()) error("Uncaught error: ", *err);
    else if (const runtime::Event* ev = u.errorEvent()) error("Uncaught error event: " + ev->toString());
    else error("Uncaught error: " + u.text());
}

}  // namespace qob
