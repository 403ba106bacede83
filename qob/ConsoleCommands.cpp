// The developer console's commands: registration with argument counts from
// the parameter text, running a line, help, Tab completion and the history.
#include <algorithm>

#include "qob/Console.h"
#include "qob/QOBUtil.h"
#include "qob/ui/QOBLog.h"
#include "qob/ui/QOBTextField.h"
#include "runtime/system/System.h"

namespace qob {

namespace {

// Changes only the bytes A to Z, so other bytes and the length stay as they are.
std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Pieces between the separator, empty ones dropped.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= line.size()) {
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        // Neighbouring spaces give j == i and no piece: "a  b" yields "a" and "b".
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// Derives the accepted argument range from Params. "a [b]" has two tokens, one of them optional,
// giving 1 to 2. "a ..." stops at the second token with a minimum of 1 and no upper limit. An
// empty text gives 0 to 0.
void argumentCounts(ConsoleCommand& command) {
    std::vector<std::string> tokens = words(command.Params);
    command.MaxParams = static_cast<int32_t>(tokens.size());
    int32_t optional = 0, seen = 0;
    for (const auto& t : tokens) {
        if (t == "...") {
            command.MinParams = seen;
            command.MaxParams = -1;
            return;
        }
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') ++optional;
        ++seen;
    }
    command.MinParams = command.MaxParams - optional;
}

}  // namespace

// Names are stored in lower case because handleInput and showCommandHelp look up a lowered name;
// an entry stored otherwise could not be found.
void Console::registerCommands(const CommandTable& commands) {
    for (const auto& [name, entry] : commands) {
        ConsoleCommand command;
        command.Name = lower(name);
        command.Params = entry.params;
        command.Help = entry.help;
        command.Handler = entry.handler;
        argumentCounts(command);
        Commands[command.Name] = std::move(command);
    }
}

void Console::addCommands(const CommandTable& commands) {
    if (TheConsole) TheConsole->registerCommands(commands);
}

void Console::addBuiltInCommands() {
    CommandTable builtIn;
    // The handlers that capture this are kept in this console's own Commands map. The names are
    // gathered when help runs, so commands registered later are listed too.
    builtIn["help"] = {"[commandname]", "Lists commands, or describes the given command",
                       [this](const std::vector<std::string>& args) {
                           if (!args.empty()) {
                               showCommandHelp(args[0]);
                               return;
                           }
                           info("All console commands:");
                           std::vector<std::string> names;
                           for (const auto& [name, command] : Commands) names.push_back(name);
                           // The map yields names in std::string order; this puts them in the
                           // order lessUtf16 defines, as completeCommand does.
                           std::sort(names.begin(), names.end(), lessUtf16);
                           info(joined(names));
                       }};
    builtIn["clearconsole"] = {"", "Clears console text", [this](const std::vector<std::string>&) { Log->clear(); }};
    builtIn["systemcapabilities"] = {"", "Prints the system capabilities of the runtime", [](const auto&) {
                                         info("System capabilities: " + runtime::System::capabilities());
                                     }};
    builtIn["memoryusage"] = {"", "Prints the total memory in use by the runtime", [](const auto&) {
                                  info("Memory use in bytes: " + std::to_string(runtime::System::totalMemory()));
                              }};
    builtIn["collectgarbage"] = {"", "Forces immediate garbage collection", [](const auto&) {
                                     runtime::System::gc();
                                     info("Garbage collected");
                                 }};
    registerCommands(builtIn);
}

// Echoes the line, records it in the history, then looks up and runs the command. Empty input and
// input of spaces alone return before any of that. Recording comes before the checks, so a
// mistyped line can be recalled and corrected.
void Console::handleInput(const std::string& input) {
    if (input.empty()) return;
    std::vector<std::string> pieces = words(input);
    if (pieces.empty()) return;
    if (Log) Log->addItem("> " + input, InputColor);
    // Only a repeat of the newest entry is left out: typing a, a, b, a stores a, b, a.
    if (CommandHistory.empty() || CommandHistory.back() != input) CommandHistory.push_back(input);
    // One past the newest entry means that no history entry is being shown, which is where
    // historyUp begins.
    CommandHistoryCurrent = static_cast<int32_t>(CommandHistory.size());

    const std::string name = lower(pieces[0]);
    auto it = Commands.find(name);
    if (it == Commands.end()) {
        error("Unknown command: " + name);
        return;
    }
    std::vector<std::string> args(pieces.begin() + 1, pieces.end());
    const ConsoleCommand& command = it->second;
    const auto count = static_cast<int32_t>(args.size());
    // For help, with its range of 0 to 1, two arguments are refused here, so a handler that runs
    // gets a count within its declared range.
    if (count < command.MinParams || (command.MaxParams != -1 && count > command.MaxParams)) {
        error("Incorrect number of arguments");
        showCommandHelp(name);
        return;
    }
    // A copy: the handler may replace or remove its own command.
    auto handler = command.Handler;
    try {
        // A command registered without a handler passes the checks and does nothing; calling an
        // empty std::function would throw.
        if (handler) handler(args);
    } catch (...) {
        error("Exception in console command: ", std::current_exception());
    }
}

void Console::showCommandHelp(const std::string& commandName) {
    const std::string name = lower(commandName);
    auto it = Commands.find(name);
    if (it == Commands.end()) {
        error("Unknown command: " + name);
        return;
    }
    info("Syntax: " + it->second.Name + " " + it->second.Params);
    info(it->second.Help);
}

// Completes the command name only: as soon as the field holds a second word, Tab changes nothing.
// One match is filled in whole, several are cut to their common beginning and listed.
void Console::completeCommand() {
    const std::string text = Input->getInput();
    if (text.empty()) return;
    std::vector<std::string> pieces = words(text);
    if (pieces.size() != 1) return;
    const std::string word = lower(pieces[0]);
    std::vector<std::string> matches;
    // A name shorter than the typed word cannot match, because compare then sees only the shorter
    // text.
    for (const auto& [name, command] : Commands)
        if (name.compare(0, word.size(), word) == 0) matches.push_back(name);
    if (matches.empty()) {
        info("No matches");
        return;
    }
    if (matches.size() == 1) {
        // words drops the added space, so another Tab still finds a single piece and the same
        // single match.
        Input->setInput(matches[0] + " ");
        Input->setCaretIndex(Input->getInputLength());
        return;
    }
    std::sort(matches.begin(), matches.end(), lessUtf16);
    std::string prefix = matches.front();
    // Shortens prefix to what all matches share. For "c", "clearconsole" and "collectgarbage"
    // leave just "c". The result is never shorter than the typed word, since each match begins
    // with it.
    for (const auto& m : matches) {
        size_t n = 0;
        while (n < prefix.size() && n < m.size() && prefix[n] == m[n]) ++n;
        prefix.resize(n);
    }
    Input->setInput(prefix);
    Input->setCaretIndex(Input->getInputLength());
    info(joined(matches));
}

// Sets the text now but leaves the caret to onFrame, which reads MoveCaretPos.
void Console::showInput(const std::string& text) {
    Input->setInput(text);
    MoveCaretPos = Input->getInputLength();
}

// With two entries and the index at 2, the first call saves the unfinished line and shows entry 1,
// the second shows entry 0, and further calls stay there.
void Console::historyUp() {
    if (CommandHistory.empty()) return;
    const auto length = static_cast<int32_t>(CommandHistory.size());
    if (CommandHistoryCurrent >= length) {
        CommandHistoryCurrent = length;
        CurrentCommand = Input->getInput();
    }
    // Before the oldest entry the index goes back to 0 and the field is left untouched.
    if (--CommandHistoryCurrent < 0) {
        CommandHistoryCurrent = 0;
        return;
    }
    showInput(CommandHistory[CommandHistoryCurrent]);
}

// Moves toward newer entries. Stepping past the newest brings back the line historyUp saved, or an
// empty field when none was saved.
void Console::historyDown() {
    if (CommandHistory.empty()) return;
    const auto length = static_cast<int32_t>(CommandHistory.size());
    if (++CommandHistoryCurrent >= length) {
        CommandHistoryCurrent = length;
        showInput(CurrentCommand.value_or(""));
    } else {
        showInput(CommandHistory[CommandHistoryCurrent]);
    }
}

}  // namespace qob
