/*
 * Sends each debug message to the sink or standard error, and to the log file when one is open. A
 * single mutex guards the sink and the file, so messages from different threads do not interleave;
 * the silent flag is atomic and checked before the lock.
 */
#include "runtime/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace runtime {
namespace {

struct State {
    std::mutex mutex;
    FILE* logFile = nullptr;
    DebugOutput::Sink sink;
};

State& state() {
    static State s;
    return s;
}

std::atomic<bool> gSilent{false};

}  // namespace

void DebugOutput::write(std::string_view text) {
    if (gSilent.load(std::memory_order_relaxed)) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The sink runs with the mutex held, so it must not call write, setLogFile or setSink itself.
    if (s.sink) {
        s.sink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.logFile) {
        std::fwrite(text.data(), 1, text.size(), s.logFile);
        std::fputc('\n', s.logFile);
        std::fflush(s.logFile);
    }
}

bool DebugOutput::setLogFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.logFile) std::fclose(s.logFile);
    s.logFile = nullptr;
    if (path.empty()) return true;
    // Mode w empties an existing file.
    s.logFile = std::fopen(path.c_str(), "w");
    return s.logFile != nullptr;
}

void DebugOutput::setSink(Sink sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void DebugOutput::setSilent(bool silent) { gSilent.store(silent); }

bool DebugOutput::silent() { return gSilent.load(std::memory_order_relaxed); }

}  // namespace runtime
