#pragma once
// The framework log, reachable from everywhere through static operations,
// with the levels info (0), warning (1) and error (2):
//
//   Log::info("Loaded " + name);
//   Log::error("Couldn't parse level", e);   // e: the error caught
//
// A message goes, in this order, to the runtime's debug output (standard
// error and the --log file), to LogHook when set, and to the on-screen log
// view when the developer console exists (LogView). The log needs no
// console: the console (qob/Console.h) only adds that view, and its class
// derives from this one, so `Console::info` and the rest name the same
// operations.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "qob/ConsoleLogView.h"

namespace runtime {
class Event;
}

namespace qob {

class Log {
public:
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
};

}  // namespace qob
