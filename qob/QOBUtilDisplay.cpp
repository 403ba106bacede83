// QOBUtil's helpers for the runtime's vector display list.
#include <cmath>

#include "qob/QOBUtil.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Matrix.h"
#include "runtime/display/Shape.h"
#include "runtime/display/TextField.h"

namespace qob {

std::shared_ptr<runtime::Shape> QOBUtil::makeCalibrationPoint(double radius, uint32_t color) {
    auto shape = std::make_shared<runtime::Shape>();
    shape->graphics().beginFill(color, 1);
    shape->graphics().drawCircle(0, 0, radius);
    shape->graphics().endFill();
    return shape;
}

void QOBUtil::drawEllipse(runtime::Graphics& graphics, double x, double y, double xradius, double yradius) {
    // Graphics takes the corner and size of the bounding box, not the centre: centre (10, 10) with
    // radii 4 and 2 becomes a box at (6, 8), 8 wide and 4 high.
    graphics.drawEllipse(x - xradius, y - yradius, 2 * xradius, 2 * yradius);
}

void QOBUtil::precisionRotate(runtime::DisplayObject& obj, double rotationRads) {
    // The rotation is applied to a local copy, so it takes effect only once the matrix is set
    // back.
    runtime::Matrix m = obj.transformMatrix();
    m.rotate(rotationRads);
    obj.setTransformMatrix(m);
}

void QOBUtil::setCachedDisplay(runtime::DisplayObject& obj, bool cached) {
    if (cached) {
        obj.setCacheAsBitmap(true);
        obj.setCacheAsBitmapMatrix(runtime::Matrix());
    } else {
        obj.setCacheAsBitmapMatrix(std::nullopt);
        obj.setCacheAsBitmap(false);
    }
}

void QOBUtil::setText(runtime::TextField& texfield, const std::string& text) {
    runtime::TextFormat format = texfield.getTextFormat();
    // The default format is set before the text so that the new text takes on the field's present
    // format.
    texfield.setDefaultTextFormat(format);
    texfield.setEmbedFonts(false);
    texfield.setText(text);
    double size = format.size.value_or(12);
    const double width = texfield.boxWidth();
    if (int range = texfield.maxScrollH(); range > 0) {
        // Scales the font by the share of the text that fits: size 12, width 100 and overflow 20
        // give 10. This path returns without checking the height.
        format.size = std::floor(size * width / (width + range));
        texfield.setTextFormat(format);
        return;
    }
    // Shrinks a point at a time until no vertical scrolling is left. Before the size would reach 0
    // it stops, leaving the last format that was set.
    while (texfield.maxScrollV() > 1) {
        size -= 1;
        if (size <= 0) return;
        format.size = size;
        texfield.setTextFormat(format);
    }
}

}  // namespace qob
