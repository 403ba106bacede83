#include "runtime/StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace runtime {
namespace {

std::string demangle(const char* symbol) {
    int status = 0;
    char* text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || !text) return symbol;
    std::string result = text;
    std::free(text);
    return result;
}

// libbacktrace reads the program's own debug information, so frames of
// static and inlined functions get names and lines too.
backtrace_state* state() {
    static backtrace_state* s = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return s;
}

struct Collector {
    std::vector<std::string> lines;
    bool reachedMain = false;
};

std::string fallbackName(uintptr_t pc) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_sname) return demangle(info.dli_sname);
    return "??";
}

// Called once per frame, and once more for each call inlined at it (innermost first).
int onFrame(void* data, uintptr_t pc, const char* filename, int lineno, const char* function) {
    auto* c = static_cast<Collector*>(data);
    if (c->reachedMain) return 1;
    std::string name = function ? demangle(function) : fallbackName(pc);
    std::string line = "    at " + name;
    if (filename) {
        const char* base = std::strrchr(filename, '/');
        line += " (" + std::string(base ? base + 1 : filename) + ":" + std::to_string(lineno) + ")";
    }
    c->lines.push_back(std::move(line));
    // Below main lie only the C library's start-up frames.
    if (name == "main") c->reachedMain = true;
    return 0;
}

int onAddress(void* data, uintptr_t pc) {
    auto* addresses = static_cast<StackTrace::Addresses*>(data);
    addresses->push_back(pc);
    return addresses->size() >= 256 ? 1 : 0;
}

void onError(void*, const char*, int) {}

// One address turned into text: its lines (the function and any calls
// inlined at it) and whether it is main's.
struct Symbolized {
    std::vector<std::string> lines;
    bool reachedMain = false;
};

// Reading debug information costs far more than unwinding, and the same
// failure tends to be reported again and again (a bad resource met every
// frame), so every address is turned into text once.
// A copy: another thread may clear the cache once the lock is released.
Symbolized symbolizeOne(backtrace_state* s, uintptr_t pc) {
    static std::mutex mutex;
    static std::unordered_map<uintptr_t, std::unique_ptr<Symbolized>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(pc);
    if (it != cache.end()) return *it->second;
    if (cache.size() >= 16384) cache.clear();  // bounded: a long run meets only so many call sites
    Collector c;
    backtrace_pcinfo(s, pc, onFrame, onError, &c);
    auto entry = std::make_unique<Symbolized>();
    entry->lines = std::move(c.lines);
    entry->reachedMain = c.reachedMain;
    return *cache.emplace(pc, std::move(entry)).first->second;
}

}  // namespace

StackTrace::Addresses StackTrace::captureAddresses() {
    Addresses addresses;
    addresses.reserve(32);
    // Skipping 1 leaves out captureAddresses() itself.
    if (backtrace_state* s = state()) backtrace_simple(s, 1, onAddress, onError, &addresses);
    return addresses;
}

std::vector<std::string> StackTrace::symbolize(const Addresses& addresses, int skip) {
    std::vector<std::string> lines;
    backtrace_state* s = state();
    if (!s) return lines;
    for (uintptr_t pc : addresses) {
        const Symbolized frame = symbolizeOne(s, pc);
        for (const std::string& line : frame.lines) {
            if (skip > 0) {
                --skip;
                continue;
            }
            lines.push_back(line);
        }
        if (frame.reachedMain) break;
    }
    return lines;
}

// The extra line left out is capture() itself.
std::vector<std::string> StackTrace::capture(int skip) { return symbolize(captureAddresses(), skip + 1); }

std::string StackTrace::format(const std::string& header, const std::vector<std::string>& frames) {
    std::string text = header;
    for (const auto& frame : frames) {
        text += '\n';
        text += frame;
    }
    return text;
}

std::string StackTrace::current(int skip) { return format("Error", capture(skip + 1)); }

}  // namespace runtime
