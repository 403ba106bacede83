// Feeds arbitrary bytes to the asset library reader: it must give a library
// or a runtime::Error, never crash, hang or read out of bounds. Whatever it
// read must look up and unload cleanly, leaving no registry entry, font or
// string behind.
#include <cstddef>
#include <cstdint>

#include "kivo/KivoLibrary.h"
#include "kivo/text/KivoFont.h"
#include "qob/L.h"
#include "qob/Localize.h"
#include "runtime/ByteArray.h"
#include "runtime/DebugOutput.h"
#include "runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!qob::L::exists()) {
        // Damaged input logs a lot; the fuzzer's own output is what matters.
        runtime::DebugOutput::setSink([](std::string_view) {});
        // A fixed preference list, so that runs do not depend on the machine's locale.
        qob::Localize::PreferredLocales = std::vector<std::string>{"de-de", "de", "en"};
        qob::L::create();
    }
    runtime::ByteArray bytes(data, size);
    try {
        // A name with capitals is read every time.
        kivo::KivoLibraryPtr lib = kivo::KivoLibrary::loadSWGBytes("Fuzz", bytes);
        for (const auto& [name, page] : lib->TexturePages) {
            if (name.find('.') != std::string::npos) continue;  // such a page has no texture IDs
            for (const auto& [texture, t] : page->textures()) {
                if (lib->getTexture(name + "." + texture).get() != t) __builtin_trap();
            }
        }
        for (const auto& [key, value] : lib->Strings) {
            if (qob::L::get(key) != value) __builtin_trap();
        }
    } catch (const runtime::Error&) {
    }
    if (auto lib = kivo::KivoLibrary::find("fuzz")) lib->unload();
    if (!kivo::KivoLibrary::LoadedLibaries.empty() || qob::L::size() != 0) __builtin_trap();
    if (!kivo::KivoFont::Registry.empty()) __builtin_trap();
    return 0;
}
