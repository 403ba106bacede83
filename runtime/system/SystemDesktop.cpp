#include "runtime/system/System.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/SystemLocale.h"
#include "runtime/audio/AudioOutput.h"

namespace runtime {
namespace {

std::string escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '&' || c == '=' || c == '%') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

}  // namespace

std::string System::capabilities() {
    std::vector<std::pair<std::string, std::string>> pairs;
    utsname uts{};
    if (uname(&uts) == 0) {
        pairs.emplace_back("os", std::string(uts.sysname) + " " + uts.release);
        pairs.emplace_back("cpu", uts.machine);
    }
    pairs.emplace_back("cores", std::to_string(SDL_GetCPUCount()));
    pairs.emplace_back("ram", std::to_string(SDL_GetSystemRAM()) + " MB");
    NativeApp& app = NativeApp::get();
    pairs.emplace_back("screen", std::to_string(app.stageWidth()) + "x" + std::to_string(app.stageHeight()));
    pairs.emplace_back("dpi", std::to_string(static_cast<int>(app.screenDPI())));
    const char* video = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    pairs.emplace_back("video", video ? video : "none");
    pairs.emplace_back("audio", AudioOutput::get().description());
    pairs.emplace_back("languages", joined(SystemLocale::preferredLanguages(), ","));
    pairs.emplace_back("version", NativeApp::version());
    std::string out;
    for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + escape(value);
    return out;
}

uint64_t System::totalMemory() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string System::gc() {
    malloc_trim(0);
    const std::string text = "Nothing to collect: memory is freed as soon as its last owner releases it";
    DebugOutput::write(text);
    return text;
}

}  // namespace runtime
