// What the browser tells about the system it runs on.
#include <emscripten.h>

#include <cstdlib>
#include <vector>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/SystemLocale.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/system/System.h"

namespace runtime {
namespace {

EM_JS(char*, gulpoBrowserPlatform, (), {
    return allocateUTF8((navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || "web");
});
EM_JS(int, gulpoBrowserCores, (), { return navigator.hardwareConcurrency || 1; });
EM_JS(int, gulpoBrowserMemoryMB, (),
      { return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 0; });
EM_JS(double, gulpoHeapBytes, (), { return HEAP8.length; });

std::string takeString(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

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
    pairs.emplace_back("os", "web " + takeString(gulpoBrowserPlatform()));
    pairs.emplace_back("cpu", "wasm32");
    pairs.emplace_back("cores", std::to_string(gulpoBrowserCores()));
    pairs.emplace_back("ram", std::to_string(gulpoBrowserMemoryMB()) + " MB");
    NativeApp& app = NativeApp::get();
    pairs.emplace_back("screen", std::to_string(app.stageWidth()) + "x" + std::to_string(app.stageHeight()));
    pairs.emplace_back("dpi", std::to_string(static_cast<int>(app.screenDPI())));
    pairs.emplace_back("video", app.hasWindow() ? "webgl2" : "none");
    pairs.emplace_back("audio", AudioOutput::get().description());
    pairs.emplace_back("languages", joined(SystemLocale::preferredLanguages(), ","));
    pairs.emplace_back("version", NativeApp::version());
    std::string out;
    for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + escape(value);
    return out;
}

// The program's whole memory in the browser is its WebAssembly heap.
uint64_t System::totalMemory() { return static_cast<uint64_t>(gulpoHeapBytes()); }

std::string System::gc() {
    const std::string text = "Nothing to collect: memory is freed as soon as its last owner releases it";
    DebugOutput::write(text);
    return text;
}

}  // namespace runtime
