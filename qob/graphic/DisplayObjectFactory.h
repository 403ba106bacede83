#pragma once
// Makes display content on demand from any kind of graphic resource: a
// class of display objects, a bitmap, a vector image, a snapshot, or display
// content (snapshotted once when the factory is made).

#include <functional>

#include "qob/Object.h"
#include "qob/Value.h"
#include "qob/graphic/ImageData.h"
#include "qob/graphic/SpriteBitmapData.h"

namespace qob {

class DisplayObjectFactory : public Object {
public:
    static constexpr uint32_t CLASSDATA = 1;
    static constexpr uint32_t BITMAPDATA = 2;
    static constexpr uint32_t IMAGEDATA = 3;
    static constexpr uint32_t SPRITEBITAMPDATA = 4;

    // A class is a function that makes a new instance each time.
    using DisplayClass = std::function<runtime::DisplayObjectPtr()>;

    // An ImageData, a SpriteBitmapData, or a DisplayValue holding a bitmap or
    // display content; anything else logs an error and leaves Type 0.
    explicit DisplayObjectFactory(const Value& thing);
    explicit DisplayObjectFactory(runtime::BitmapDataPtr bitmap);
    explicit DisplayObjectFactory(const runtime::DisplayObjectPtr& display);
    explicit DisplayObjectFactory(DisplayClass cls);

    uint32_t Type = 0;
    // The stored resource: ImageData, SpriteBitmapData or DisplayValue (bitmap).
    Value Data;

    // None for a factory of type 0.
    runtime::DisplayObjectPtr toDisplayObject(bool rasterize = false) const;

    std::string typeName() const override { return "DisplayObjectFactory"; }

private:
    void fromDisplay(const runtime::DisplayObjectPtr& display);
    DisplayClass class_;
};

using DisplayObjectFactoryPtr = std::shared_ptr<DisplayObjectFactory>;

}  // namespace qob
