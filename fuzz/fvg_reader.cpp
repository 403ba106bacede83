// Feeds arbitrary bytes to the FVG readers, as a single image and as a
// library: each must give a result or a runtime::Error, never crash, hang or
// read out of bounds. An image that was read must write and read back to the
// same bytes.
#include <cstddef>
#include <cstdint>

#include "qob/graphic/ImageDataFVG.h"
#include "runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        runtime::ByteArray in(data, size);
        qob::ImageDataPtr image = qob::ImageDataFVG::read(in);
        runtime::ByteArray once = qob::ImageDataFVG::write(*image);
        qob::ImageDataPtr again = qob::ImageDataFVG::read(once);
        if (qob::ImageDataFVG::write(*again).bytes() != once.bytes()) __builtin_trap();
    } catch (const runtime::Error&) {
    }
    try {
        runtime::ByteArray in(data, size);
        qob::ImageDataFVG::readLibrary(in);
    } catch (const runtime::Error&) {
    }
    return 0;
}
