#pragma once
// Carries a display-list node inside a framework Value, so that token tables
// and factories can hold display content next to texts and images.

#include <memory>

#include "qob/Object.h"
#include "qob/Value.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/image/BitmapData.h"

namespace qob {

class DisplayValue : public Object {
public:
    explicit DisplayValue(runtime::DisplayObjectPtr display) : Display(std::move(display)) {}
    explicit DisplayValue(runtime::BitmapDataPtr bitmap) : Bitmap(std::move(bitmap)) {}

    // One of the two is set.
    runtime::DisplayObjectPtr Display;
    runtime::BitmapDataPtr Bitmap;

    std::string typeName() const override { return Display ? "DisplayObject" : "BitmapData"; }

    static Value of(runtime::DisplayObjectPtr display) {
        return Value(std::make_shared<DisplayValue>(std::move(display)));
    }
    static Value of(runtime::BitmapDataPtr bitmap) { return Value(std::make_shared<DisplayValue>(std::move(bitmap))); }
};

}  // namespace qob
