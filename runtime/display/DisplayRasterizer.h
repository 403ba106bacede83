#pragma once
// Rasterises display content or a bitmap into a bitmap with a transform, a
// colour transform, smoothing and a quality, with the same renderer that
// draws the stage. The source's own position, scale and colour transform
// are not applied: `matrix` alone places it.

#include "runtime/display/ColorTransform.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

class DisplayRasterizer {
public:
    static void draw(BitmapData& target, DisplayObject& source, const Matrix& matrix = Matrix(),
                     const ColorTransform* colorTransform = nullptr, bool smoothing = true,
                     StageQuality quality = StageQuality::HIGH, const Rectangle* clipRect = nullptr);
    static void draw(BitmapData& target, const BitmapData& source, const Matrix& matrix = Matrix(),
                     bool smoothing = true, const Rectangle* clipRect = nullptr);
    // The edge antialiasing of a quality.
    static void applyQuality(DrawContext& context, StageQuality quality);
    // Applies a colour transform to every pixel of the current cairo group.
    static void transformGroup(DrawContext& context, const ColorTransform& ct);
};

}  // namespace runtime
