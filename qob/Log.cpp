#include "qob/Log.h"

#include <algorithm>
#include <vector>

#include "qob/QOBUtil.h"
#include "runtime/Event.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/StackTrace.h"

namespace qob {

uint32_t Log::InfoColor = 0x000000;
uint32_t Log::WarningColor = 0x606000;
uint32_t Log::ErrorColor = 0xFF0000;
uint32_t Log::StackColor = 0x000000;
uint32_t Log::InputColor = 0x0000FF;
Log::Hook Log::LogHook;
ConsoleLogView* Log::LogView = nullptr;

namespace {

bool inHook = false;

std::string joinLines(const std::vector<std::string>& lines, size_t from) {
    std::string text;
    for (size_t i = from; i < lines.size(); ++i) {
        if (i > from) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

uint32_t Log::colorOf(int level) {
    switch (level) {
        case WARNING: return WarningColor;
        case ERROR: return ErrorColor;
        default: return InfoColor;
    }
}

namespace {
// A message with a cause, up to the end of the cause's first line: the text
// and the error itself, without the stack trace that follows.
std::string withoutStack(const std::string& text, const std::string& message) {
    const size_t end = message.find('\n', std::min(message.size(), text.size() + 1));
    return message.substr(0, end);
}
}  // namespace

void Log::log(int level, const std::string& message) { log(level, message, message); }

void Log::log(int level, const std::string& message, const std::string& shown) {
    runtime::DebugOutput::write(message);
    if (LogHook && !inHook) {
        inHook = true;
        try {
            // A copy, so a hook that replaces itself stays alive for this call.
            Hook hook = LogHook;
            hook(level, message);
        } catch (...) {
            // A failing hook cannot be reported through the log it failed
            // in, and logging must never throw into its caller.
        }
        inHook = false;
    }
    if (LogView) {
        LogView->appendLog(shown, colorOf(level));
        if (level == ERROR) LogView->showForError();
    }
}

std::string Log::withCause(const std::string& text, const std::exception& e) {
    if (auto* err = dynamic_cast<const runtime::Error*>(&e)) {
        if (!err->getStackTrace().empty()) return text + "\n" + err->getStackTrace();
        return text + "\nCaused by: " + err->toString();
    }
    return text + "\nCaused by: " + e.what();
}

std::string Log::withCause(const std::string& text, const std::exception_ptr& e) {
    if (!e) return text;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return withCause(text, ex);
    } catch (...) {
        return text + "\nCaused by: unknown error";
    }
}

void Log::info(const std::string& text) { log(INFO, text); }
void Log::warning(const std::string& text) { log(WARNING, text); }

bool Log::unheard() { return runtime::DebugOutput::silent() && !LogHook && !LogView; }

[[gnu::noinline]] void Log::error(const std::string& text) {
    if (unheard()) return;  // nobody would read the stack it costs to capture
    // The trace's header line and this function's own frame are left out.
    std::vector<std::string> lines = QOBUtil::split(runtime::StackTrace::current(0), "\n");
    std::string message = text;
    if (lines.size() > 2) message += "\n" + joinLines(lines, 2);
    log(ERROR, message, text);
}

void Log::info(const std::string& text, const std::exception& e) {
    if (unheard()) return;
    const std::string message = withCause(text, e);
    log(INFO, message, withoutStack(text, message));
}
void Log::warning(const std::string& text, const std::exception& e) {
    if (unheard()) return;
    const std::string message = withCause(text, e);
    log(WARNING, message, withoutStack(text, message));
}
void Log::error(const std::string& text, const std::exception& e) {
    if (unheard()) return;
    const std::string message = withCause(text, e);
    log(ERROR, message, withoutStack(text, message));
}

void Log::info(const std::string& text, const runtime::Event& e) { log(INFO, text + "\nCaused by: " + e.toString()); }
void Log::warning(const std::string& text, const runtime::Event& e) {
    log(WARNING, text + "\nCaused by: " + e.toString());
}
void Log::error(const std::string& text, const runtime::Event& e) { log(ERROR, text + "\nCaused by: " + e.toString()); }

void Log::error(const std::string& text, const std::exception_ptr& e) {
    if (unheard()) return;
    const std::string message = withCause(text, e);
    log(ERROR, message, withoutStack(text, message));
}

[[gnu::noinline]] void Log::stackTrace(int maxLines) {
    // getStackTrace leaves out its own frame; the first line left is ours.
    std::vector<std::string> lines = QOBUtil::getStackTrace(maxLines);
    std::string text = joinLines(lines, 1);
    runtime::DebugOutput::write(text);
    if (LogView) LogView->appendLog(text, StackColor);
}

}  // namespace qob
