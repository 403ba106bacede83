#pragma once
// The framework log, reachable from everywhere through Console's static
// operations, with the levels info (0), warning (1) and error (2):
//
//   Console::info("Loaded " + name);
//   Console::error("Couldn't parse level", e);   // e: the error caught
//
// A message goes, in this order, to the runtime's debug output (standard
// error and the --log file), to LogHook when set, and to the on-screen log
// view when the developer console exists (LogView).
//
// The developer console itself (made by init, at most one: TheConsole) is a
// grey strip across the top of the stage: the log view above a command
// line. It opens and closes with the backtick key or three quick taps in the
// top-left hot corner, runs named commands with their arguments, keeps a
// history on the arrow keys, completes command names on Tab, and reports the
// runtime's uncaught errors. Every error message opens it.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "qob/ConsoleLogView.h"
#include "runtime/Event.h"
#include "runtime/display/Sprite.h"

namespace qob {

// One registered console command. The parameter text gives the argument
// counts: "[x]" is optional, "..." takes any number more.
struct ConsoleCommand {
    std::string Name;  // lower case
    std::string Params;
    std::string Help;
    int32_t MinParams = 0;
    int32_t MaxParams = 0;  // -1: no limit
    std::function<void(const std::vector<std::string>& args)> Handler;
};

class QOBLog;
class QOBTextField;

class Console : public runtime::Sprite, public ConsoleLogView {
public:
    ~Console() override;

    static constexpr int INFO = 0;
    static constexpr int WARNING = 1;
    static constexpr int ERROR = 2;

    static uint32_t InfoColor;     // 0x000000
    static uint32_t WarningColor;  // 0x606000
    static uint32_t ErrorColor;    // 0xFF0000
    static uint32_t StackColor;    // 0x000000, stack dumps
    static uint32_t InputColor;    // 0x0000FF, the console's echo of typed commands

    // Called with (level, message) after the debug output; whatever it throws
    // is ignored. A message logged from inside the hook skips the hook.
    using Hook = std::function<void(int level, const std::string& message)>;
    static Hook LogHook;
    // The on-screen log of the developer console, when it exists.
    static ConsoleLogView* LogView;

    static void info(const std::string& text);
    static void warning(const std::string& text);
    // Without a cause, an error carries the caller's call stack.
    static void error(const std::string& text);

    // With a cause: a runtime error appends "\n" and its stack trace; another
    // exception appends "\nCaused by: " and its text.
    static void info(const std::string& text, const std::exception& e);
    static void warning(const std::string& text, const std::exception& e);
    static void error(const std::string& text, const std::exception& e);
    // An asynchronous error notification: "\nCaused by: " and its text form.
    static void info(const std::string& text, const runtime::Event& e);
    static void warning(const std::string& text, const runtime::Event& e);
    static void error(const std::string& text, const runtime::Event& e);
    // The exception being handled (in a catch (...) block), or none.
    static void error(const std::string& text, const std::exception_ptr& e);

    // Writes the caller's call stack (without the trace header and this
    // function's frame), cut to maxLines lines first when above 0, to the
    // debug output and the log view; not to the hook.
    static void stackTrace(int maxLines = 0);

    // True when no message can reach anyone (a silenced debug output, no
    // hook, no view): messages with costly causes are then not composed.
    static bool unheard();

    // The message for `text` with an exception as its cause.
    static std::string withCause(const std::string& text, const std::exception& e);
    static std::string withCause(const std::string& text, const std::exception_ptr& e);
    static uint32_t colorOf(int level);

    // Writes a finished message at a level: debug output, hook, log view.
    // The view, a few lines tall, may be given `shown` instead: the message
    // without the call stack, which the debug output (and so the log file)
    // keeps.
    static void log(int level, const std::string& message);
    static void log(int level, const std::string& message, const std::string& shown);

    // ---- the developer console --------------------------------------------
    static std::shared_ptr<Console> TheConsole;
    // The side of the square at the top left of the stage that the hot corner covers.
    static double HotCornerSize;  // 10 pixels

    // Creates the console (hidden) and registers the built-in commands, the
    // application's AppBaseCommands and then `commands`; a later name
    // replaces an earlier one. Does nothing when the console exists.
    static void init(const CommandTable* commands = nullptr);
    // Does nothing without a console.
    static void addCommands(const CommandTable& commands);
    static void setTildeTrigger(bool trigger = true);
    static void setHotCornerTrigger(bool trigger = true);
    static void show();
    static void hide();
    static void toggle();
    // Takes the console away for good (program end, tests).
    static void dispose();

    double Width = 0;
    double Height = 0;
    std::shared_ptr<QOBLog> Log;
    std::shared_ptr<QOBTextField> Input;
    bool Shown = false;
    std::map<std::string, ConsoleCommand> Commands;
    std::vector<std::string> CommandHistory;
    int32_t CommandHistoryCurrent = 0;

    // Runs one command line.
    void handleInput(const std::string& input);
    void showCommandHelp(const std::string& commandName);
    void setSize(double width, double height);

    // The log view's side (ConsoleLogView).
    void appendLog(const std::string& message, uint32_t color) override;
    void showForError() override;

private:
    Console();
    void build();
    void drawBackground();
    void registerCommands(const CommandTable& commands);
    void addBuiltInCommands();
    void onEnter();
    void completeCommand();
    void historyUp();
    void historyDown();
    void showInput(const std::string& text);
    void onFrame();
    void onStageKey(runtime::Event& e);
    void onStageRelease(runtime::Event& e);
    void onUncaughtError(runtime::Event& e);

    static bool TildeTrigger;
    static bool HotCornerTrigger;
    static int32_t HotCornerClicks;
    static int32_t LastHotCornerClick;

    int32_t MoveCaretPos = -1;
    std::optional<std::string> CurrentCommand;
    std::vector<runtime::EventListenerPtr> listeners_;
    runtime::EventListenerPtr frame_, resize_, uncaught_, stageKey_, stageRelease_, stageReleaseAtStage_;
};

}  // namespace qob
