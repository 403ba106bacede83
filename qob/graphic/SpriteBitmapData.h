#pragma once
// A bitmap snapshot of display content at a scale, remembering where the
// content's origin lies so that it can be shown back in place.

#include <memory>

#include "qob/Object.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/image/BitmapData.h"

namespace qob {

class SpriteBitmapData : public Object {
public:
    // Draws `content` (its own transform left out) scaled by `scale` into a
    // bitmap just large enough for its bounds.
    explicit SpriteBitmapData(runtime::DisplayObject& content, double scale = 1, bool transparent = true);

    runtime::BitmapDataPtr Bitmap;
    double Scale = 1;
    // The content's top-left corner relative to its origin, in bitmap pixels.
    double CenterX = 0;
    double CenterY = 0;

    // A bitmap display of the snapshot, wrapped in a container that puts it
    // back at the content's place when the corner is not at the origin.
    runtime::DisplayObjectPtr toDisplayObject(bool smooth = true, bool originalSize = true) const;

    std::string typeName() const override { return "SpriteBitmapData"; }
};

using SpriteBitmapDataPtr = std::shared_ptr<SpriteBitmapData>;

}  // namespace qob
