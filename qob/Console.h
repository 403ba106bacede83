#pragma once
// The developer console (made by init, at most one: TheConsole): a grey strip
// across the top of the stage, the log view above a command line. It opens
// and closes with the backtick key or three quick taps in the top-left hot
// corner, runs named commands with their arguments, keeps a history on the
// arrow keys, completes command names on Tab, and reports the runtime's
// uncaught errors. Every error message opens it.
//
// The log itself is qob/Log.h: code that only logs includes that. The
// console derives from it so that the log's operations and settings are
// also reachable as Console::info, Console::LogHook and so on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qob/AppBase.h"
#include "qob/ConsoleLogView.h"
#include "qob/Log.h"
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

class Console : public runtime::Sprite, public ConsoleLogView, public Log {
public:
    ~Console() override;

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
