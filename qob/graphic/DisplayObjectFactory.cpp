/*
 * Sorts a graphic resource into one of four kinds at construction and turns it into a display
 * object on request. The constructors set Type together with Data, or with class_ for a class, and
 * toDisplayObject switches on Type to pick the conversion. Input that fits no kind is logged and
 * leaves Type 0, which yields null.
 */
#include "qob/graphic/DisplayObjectFactory.h"

#include "qob/Log.h"
#include "qob/graphic/DisplayValue.h"
#include "runtime/display/Bitmap.h"

namespace qob {

DisplayObjectFactory::DisplayObjectFactory(const Value& thing) {
    if (thing.as<ImageData>()) {
        Type = IMAGEDATA;
        Data = thing;
    } else if (thing.as<SpriteBitmapData>()) {
        Type = SPRITEBITAMPDATA;
        Data = thing;
    } else if (auto held = thing.as<DisplayValue>(); held && held->Bitmap) {
        // held stays in scope for the next branch; a DisplayValue with neither pointer set reaches
        // the error.
        Type = BITMAPDATA;
        Data = thing;
    } else if (held && held->Display) {
        fromDisplay(held->Display);
    } else {
        Log::error("Tried to make DisplayObjectFactory with invalid data: " + thing.toString());
    }
}

// A null bitmap becomes a null Value, which matches no branch and gets logged.
DisplayObjectFactory::DisplayObjectFactory(runtime::BitmapDataPtr bitmap)
    : DisplayObjectFactory(bitmap ? DisplayValue::of(std::move(bitmap)) : Value::null()) {}

DisplayObjectFactory::DisplayObjectFactory(const runtime::DisplayObjectPtr& display) {
    if (display) fromDisplay(display);
    else Log::error("Tried to make DisplayObjectFactory with invalid data: null");
}

DisplayObjectFactory::DisplayObjectFactory(DisplayClass cls) {
    if (cls) {
        Type = CLASSDATA;
        class_ = std::move(cls);
    } else {
        Log::error("Tried to make DisplayObjectFactory with invalid data: null");
    }
}

void DisplayObjectFactory::fromDisplay(const runtime::DisplayObjectPtr& display) {
    Type = SPRITEBITAMPDATA;
    Data = Value(std::make_shared<SpriteBitmapData>(*display, 1.0));
}

runtime::DisplayObjectPtr DisplayObjectFactory::toDisplayObject(bool rasterize) const {
    // The casts below are dereferenced unchecked, so Data must hold the kind Type names.
    switch (Type) {
        case CLASSDATA: return class_();
        case BITMAPDATA: return std::make_shared<runtime::Bitmap>(Data.as<DisplayValue>()->Bitmap);
        case IMAGEDATA: {
            auto image = Data.as<ImageData>();
            return rasterize ? image->toBitmapObject() : image->toSprite();
        }
        case SPRITEBITAMPDATA: return Data.as<SpriteBitmapData>()->toDisplayObject();
        default: return nullptr;
    }
}

}  // namespace qob
