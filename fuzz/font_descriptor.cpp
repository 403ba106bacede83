// Feeds arbitrary text to the BMFont descriptor reader: it must give a font
// or a runtime::Error, never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kivo/text/KivoFont.h"
#include "runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        kivo::KivoFontPtr font =
            kivo::KivoFont::fromFNT(std::string(reinterpret_cast<const char*>(data), size), "page.png");
        font->unregister();
    } catch (const runtime::Error&) {
    }
    return 0;
}
