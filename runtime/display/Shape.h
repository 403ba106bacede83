#pragma once
// A leaf node that shows one vector command list. Not a pointer target
// itself: hits on it go to its nearest interactive ancestor.

#include "runtime/display/DisplayObject.h"
#include "runtime/display/Graphics.h"

namespace runtime {

class Shape : public DisplayObject {
public:
    Shape() : graphics_(this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }

    bool interactive() const override { return false; }
    void renderContent(DrawContext& context, const RenderOptions&) override { graphics_.render(context); }
    Rectangle localBounds(bool withStrokes) const override { return graphics_.bounds(withStrokes); }
    bool hitTestLocal(double x, double y) const override { return graphics_.hitTest(x, y); }

private:
    Graphics graphics_;
};

}  // namespace runtime
