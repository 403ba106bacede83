// Shows FVG images the way the game does: a single image and every image of
// an image library become display content through the display-object
// factory, drawn by the display list into a bitmap, and rasterised into a
// snapshot. Anything may be refused with a runtime::Error; nothing may crash,
// hang or exhaust memory.
#include <cstddef>
#include <cstdint>

#include "qob/Dict.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/graphic/ImageDataFVG.h"
#include "runtime/Error.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/image/BitmapData.h"

namespace {

void show(const qob::Value& image) {
    static runtime::BitmapData target(64, 64, true, 0);
    const qob::DisplayObjectFactory factory(image);
    for (bool rasterize : {false, true}) {
        try {
            if (runtime::DisplayObjectPtr display = factory.toDisplayObject(rasterize)) {
                display->getBounds(display.get());
                runtime::DisplayRasterizer::draw(target, *display);
            }
        } catch (const runtime::Error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        runtime::ByteArray in(data, size);
        show(qob::Value(qob::ImageDataFVG::read(in)));
    } catch (const runtime::Error&) {
    }
    try {
        runtime::ByteArray in(data, size);
        const qob::DictPtr library = qob::ImageDataFVG::readLibrary(in);
        for (const auto& [name, image] : *library) show(image);
    } catch (const runtime::Error&) {
    }
    return 0;
}
