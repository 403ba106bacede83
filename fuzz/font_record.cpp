// Feeds arbitrary bytes to the packed font record reader: it must give a
// font or a runtime::Error, never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "kivo/text/KivoFont.h"
#include "runtime/ByteArray.h"
#include "runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runtime::ByteArray bytes(data, size);
    try {
        kivo::KivoFontPtr font = kivo::KivoFont::fromBytes(bytes);
        if (bytes.position() > size) __builtin_trap();
        for (uint32_t i = 0; i < font->getNumPages(); ++i) {
            if (font->getPage(i)->Index != i) __builtin_trap();
        }
        font->unregister();
    } catch (const runtime::Error&) {
    }
    return 0;
}
