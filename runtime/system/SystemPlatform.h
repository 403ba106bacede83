#pragma once
// What each backend knows of the machine, for System's portable operations
// (runtime/system/SystemDesktop.cpp, runtime/web/system/SystemWeb.cpp).
// Private to the runtime.
#include <cstdint>
#include <string>

namespace runtime::platform {

struct MachineFacts {
    std::string os, cpu;  // empty when the platform does not tell
    int cores = 0;
    uint64_t ramMB = 0;
    std::string video;  // the video driver in use, or "none"
};

MachineFacts machineFacts();
// The process's resident memory in bytes, 0 when unknown.
uint64_t residentBytes();
// Hands freed heap memory back to the system where the platform can.
void returnFreeMemory();

}  // namespace runtime::platform
