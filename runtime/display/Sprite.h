/*
 * Joins a container's children with a command list of its own: the hooks for own drawing, bounds
 * and hit tests all go to that one Graphics, while the handling of children stays in the base
 * class.
 */
#pragma once
// A container with its own vector command list drawn below its children.

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"

namespace runtime {

class Sprite : public DisplayObjectContainer {
public:
    Sprite() : graphics_(this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }
    bool buttonMode = false;
    bool useHandCursor = true;

protected:
    void renderOwn(DrawContext& context, const RenderOptions&) override { graphics_.render(context); }
    Rectangle ownBounds(bool withStrokes) const override { return graphics_.bounds(withStrokes); }
    bool hitTestOwn(double x, double y) const override { return graphics_.hitTest(x, y); }

private:
    Graphics graphics_;
};

}  // namespace runtime
