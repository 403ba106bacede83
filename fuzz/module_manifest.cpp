// Feeds arbitrary bytes to the resource-library module readers: as a
// manifest text, and as a whole zip archive turned into a module. Each must
// give a result or a runtime::Error naming what is wrong, never crash, hang
// or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qob/res/ResModule.h"
#include "runtime/Error.h"
#include "runtime/loaders/ModuleArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        runtime::ModuleArchive::readManifest(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const runtime::Error&) {
    }
    try {
        qob::ResModule::fromArchive(runtime::ModuleArchive::read(data, size));
    } catch (const runtime::Error&) {
    }
    return 0;
}
