// What the browser tells about the machine it runs on.
#include <emscripten.h>

#include <cstdlib>

#include "runtime/NativeApp.h"
#include "runtime/system/SystemPlatform.h"

namespace runtime::platform {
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

}  // namespace

MachineFacts machineFacts() {
    MachineFacts facts;
    facts.os = "web " + takeString(gulpoBrowserPlatform());
    facts.cpu = "wasm32";
    facts.cores = gulpoBrowserCores();
    facts.ramMB = static_cast<uint64_t>(gulpoBrowserMemoryMB());
    facts.video = NativeApp::get().hasWindow() ? "webgl2" : "none";
    return facts;
}

// The program's whole memory in the browser is its WebAssembly heap.
uint64_t residentBytes() { return static_cast<uint64_t>(gulpoHeapBytes()); }

// The WebAssembly heap never shrinks.
void returnFreeMemory() {}

}  // namespace runtime::platform
