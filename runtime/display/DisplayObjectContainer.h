#pragma once
// A node with ordered children (index 0 is drawn first, at the bottom).
// A container owns its children; misuse raises RangeError or ArgumentError.

#include <vector>

#include "runtime/display/DisplayObject.h"
#include "runtime/display/Point.h"

namespace runtime {

class DisplayObjectContainer : public DisplayObject {
public:
    int numChildren() const { return static_cast<int>(children_.size()); }
    // Adding a child that has another parent moves it here.
    DisplayObject& addChild(const DisplayObjectPtr& child);
    DisplayObject& addChildAt(const DisplayObjectPtr& child, int index);
    DisplayObjectPtr removeChild(DisplayObject& child);
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren(int beginIndex = 0, int endIndex = 0x7FFFFFFF);
    DisplayObject& getChildAt(int index) const;
    DisplayObjectPtr childPtrAt(int index) const;
    // Null when no child has the name.
    DisplayObject* getChildByName(const std::string& name) const;
    int getChildIndex(const DisplayObject& child) const;
    void setChildIndex(DisplayObject& child, int index);
    void swapChildren(DisplayObject& a, DisplayObject& b);
    void swapChildrenAt(int a, int b);
    // True for the node itself and all its descendants.
    bool contains(const DisplayObject* obj) const;
    // Every descendant whose drawn content lies under the stage point, bottom first.
    std::vector<DisplayObject*> getObjectsUnderPoint(const Point& stagePoint) const;

    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool on) { mouseChildren_ = on; }

    void renderContent(DrawContext& context, const RenderOptions& options) override;
    Rectangle localBounds(bool withStrokes) const override;
    bool hitTestLocal(double x, double y) const override;
    DisplayObject* findMouseTarget(double stageX, double stageY, bool& hit) override;
    void setStageInternal(Stage* stage) override;

protected:
    // Own drawing below the children (sprites' graphics); none by default.
    virtual void renderOwn(DrawContext&, const RenderOptions&) {}
    virtual Rectangle ownBounds(bool) const { return {}; }
    virtual bool hitTestOwn(double, double) const { return false; }

private:
    void collectUnder(const Point& p, std::vector<DisplayObject*>& out) const;
    int indexOf(const DisplayObject& child) const;

    std::vector<DisplayObjectPtr> children_;
    bool mouseChildren_ = true;
};

}  // namespace runtime
