// Uses a resource-library module the way a caller does: the archive is read,
// filed with the resource manager (which decodes vector images, image
// libraries and text tables), and every filed resource is used: display
// content made and drawn by the display list, rasterised snapshots made,
// bitmaps drawn, sounds brought to the mixer's rate, texts read. Anything may
// be refused with a runtime::Error; nothing may crash, hang or exhaust memory.
#include <cstddef>
#include <cstdint>

#include "qob/Dict.h"
#include "qob/graphic/DisplayObjectFactory.h"
#include "qob/res/ResManager.h"
#include "qob/res/ResModule.h"
#include "qob/res/SoundValue.h"
#include "runtime/Error.h"
#include "runtime/audio/Sound.h"
#include "runtime/display/DisplayRasterizer.h"
#include "runtime/image/BitmapData.h"
#include "runtime/loaders/ModuleArchive.h"

namespace {

void use(const qob::Value& resource) {
    static runtime::BitmapData target(64, 64, true, 0);
    if (auto factory = resource.as<qob::DisplayObjectFactory>()) {
        for (bool rasterize : {false, true}) {
            if (runtime::DisplayObjectPtr display = factory->toDisplayObject(rasterize)) {
                display->getBounds(display.get());
                runtime::DisplayRasterizer::draw(target, *display);
            }
        }
    } else if (auto sound = resource.as<qob::SoundValue>()) {
        if (sound->Sound) sound->Sound->samples();
    } else {
        resource.toString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!qob::ResManager::initialized()) qob::ResManager::init();
    try {
        const qob::DictPtr library = qob::ResManager::addLibrary(
            "fuzz", qob::Value(qob::ResModule::fromArchive(runtime::ModuleArchive::read(data, size))));
        for (const qob::Value& name : library->keys()) {
            try {
                use(qob::ResManager::getResource("fuzz", name.toString()));
            } catch (const runtime::Error&) {
            }
        }
    } catch (const runtime::Error&) {
    }
    qob::ResManager::unloadLibrary("fuzz");
    return 0;
}
