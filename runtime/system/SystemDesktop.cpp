// What the desktop tells about the machine: uname, SDL, /proc.
#include <SDL.h>
#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "runtime/system/SystemPlatform.h"

namespace runtime::platform {

MachineFacts machineFacts() {
    MachineFacts facts;
    utsname uts{};
    // If uname fails, os and cpu stay empty and capabilities() omits them.
    if (uname(&uts) == 0) {
        facts.os = std::string(uts.sysname) + " " + uts.release;
        facts.cpu = uts.machine;
    }
    facts.cores = SDL_GetCPUCount();
    facts.ramMB = static_cast<uint64_t>(SDL_GetSystemRAM());
    // Without a started video subsystem there is no driver to name; the null pointer must become
    // "none" before it reaches the string.
    const char* video = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    facts.video = video ? video : "none";
    return facts;
}

uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    // The first two fields are total and resident size, counted in pages: 2560 resident pages of
    // 4096 bytes give 10485760.
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void returnFreeMemory() { malloc_trim(0); }

}  // namespace runtime::platform
