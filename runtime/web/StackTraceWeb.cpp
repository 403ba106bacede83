// Stack traces in the browser: WebAssembly has no return addresses to walk,
// so the trace is the JavaScript engine's own, taken as text when captured.
#include <emscripten.h>

#include <cstdlib>
#include <sstream>

#include "runtime/StackTrace.h"

namespace runtime {
namespace {

// Captured traces, kept as text; an address is an index into them.
std::vector<std::string>& traces() {
    static std::vector<std::string> kept;
    return kept;
}

}  // namespace

StackTrace::Addresses StackTrace::captureAddresses() {
    // The function names as the browser gives them (the site is built with them).
    const int size = emscripten_get_callstack(EM_LOG_NO_PATHS | EM_LOG_FUNC_PARAMS, nullptr, 0);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) emscripten_get_callstack(EM_LOG_NO_PATHS, text.data(), size);
    auto& kept = traces();
    // Bounded: old traces are dropped once many errors have been made.
    if (kept.size() >= 64) kept.erase(kept.begin());
    kept.push_back(std::move(text));
    return {static_cast<uintptr_t>(kept.size())};
}

std::vector<std::string> StackTrace::symbolize(const Addresses& addresses, int skip) {
    std::vector<std::string> lines;
    if (addresses.empty()) return lines;
    const auto& kept = traces();
    const size_t index = addresses.front();
    if (index == 0 || index > kept.size()) return lines;
    std::istringstream in(kept[index - 1]);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line.rfind("at ", 0) != 0) continue;
        if (seen++ < skip) continue;
        lines.push_back(line);
        if (line.find(" main ") != std::string::npos || line.rfind("at main", 0) == 0) break;
    }
    return lines;
}

std::vector<std::string> StackTrace::capture(int skip) { return symbolize(captureAddresses(), skip); }

std::string StackTrace::format(const std::string& header, const std::vector<std::string>& frames) {
    std::string text = header;
    for (const auto& frame : frames) text += "\n" + frame;
    return text;
}

std::string StackTrace::current(int skip) { return format("Error", capture(skip)); }

}  // namespace runtime
