/*
 * Pairs shared pixel data with the two choices that affect its drawing: rounding the origin to
 * device pixels and filtering when scaled.
 */
#pragma once
// A leaf node that shows a bitmap at its origin, one bitmap pixel per unit.

#include "runtime/display/DisplayObject.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

// AUTO snaps only when the bitmap is drawn at scale 1 without rotation or skew.
enum class PixelSnapping { NEVER, ALWAYS, AUTO };

class Bitmap : public DisplayObject {
public:
    explicit Bitmap(BitmapDataPtr data = nullptr, PixelSnapping snapping = PixelSnapping::AUTO, bool smoothing = false);

    const BitmapDataPtr& bitmapData() const { return data_; }
    void setBitmapData(BitmapDataPtr data);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool on);
    PixelSnapping pixelSnapping() const { return snapping_; }
    void setPixelSnapping(PixelSnapping s);

    bool interactive() const override { return false; }
    void renderContent(DrawContext& context, const RenderOptions& options) override;
    Rectangle localBounds(bool withStrokes) const override;
    bool hitTestLocal(double x, double y) const override;

private:
    // May be null; the node then has empty bounds and draws nothing.
    BitmapDataPtr data_;
    PixelSnapping snapping_;
    bool smoothing_;
};

}  // namespace runtime
