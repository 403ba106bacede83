#pragma once
// What the system tells about itself: a summary of its capabilities, the
// memory in use, and a forced garbage collection. (The preferred languages
// are SystemLocale's.)

#include <cstdint>
#include <string>

namespace runtime {

class System {
public:
    // One line of "name=value" pairs joined by "&" (os, cpu, cores, ram,
    // screen, dpi, video, audio, languages, version), values percent-escaped
    // where they hold "&", "=" or "%".
    static std::string capabilities();
    // Resident memory of the process in bytes (/proc/self/statm); 0 when unknown.
    static uint64_t totalMemory();
    // Memory is released when its last owner lets go, so there is nothing to
    // collect; freed heap pages are handed back to the system. Returns (and
    // writes to the debug output) a line that says so.
    static std::string gc();
};

}  // namespace runtime
