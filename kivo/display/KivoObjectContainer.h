#pragma once
// A scene-graph node with an ordered child list (first drawn first). It
// owns its children, draws them with accumulated colour, hit-tests them
// front to back and delivers pointer events along the hit path.

#include <memory>
#include <string>
#include <vector>

#include "kivo/display/KivoObject.h"

namespace kivo {

class KivoObjectContainer : public KivoObject {
public:
    KivoObjectContainer() = default;
    ~KivoObjectContainer() override;

    int numChildren() const { return static_cast<int>(Children.size()); }
    // Virtual so that containers whose content is fixed can refuse them.
    virtual KivoObjectPtr addChild(const KivoObjectPtr& child);
    virtual KivoObjectPtr addChildAt(const KivoObjectPtr& child, int index);
    virtual KivoObjectPtr adoptChild(const KivoObjectPtr& child, int index = -1);
    virtual KivoObjectPtr removeChild(KivoObject* child);
    virtual KivoObjectPtr removeChildAt(int index);
    virtual void removeChildren();
    virtual KivoObjectPtr getChildAt(int index) const;
    virtual int getChildIndex(const KivoObject* child) const;
    virtual void setChildIndex(KivoObject* child, int index);
    virtual void swapChildren(KivoObject* a, KivoObject* b);
    virtual void swapChildrenAt(int i, int j);
    virtual KivoObject* findChild(const std::string& id);

    void render(const Affine2D& modelView, double orientation) override;
    bool touchTest(TouchInfo& info, double localX, double localY) override;
    std::optional<Rectangle> getLocalBounds() override;

protected:
    friend class KivoStage;
    friend class KivoAnimData;  // hit-tests a player's instances the same way

    // One child of a hit test, at the point c of its own space: tests it and,
    // when hit, delivers OVER, the pending event and CLICK to it.
    enum class ChildTouch { MISS, HIT, HIT_AND_STOP, ABORT };
    // Draws one child with the colours accumulated so far; a child that
    // fails to draw is hidden from then on.
    static void renderChild(KivoObject& child, const Affine2D& modelView, double orientation,
                            const std::array<double, 4>& mult, const std::array<double, 4>& add);
    static ChildTouch touchChild(TouchInfo& info, const KivoObjectPtr& child, const Point& c, KivoStage* s) {
        return touchObject(info, *child, &child, c, s);
    }
    // The same for an object its owner holds (`held`), or for the stage
    // itself, which routing reaches without an owner (`held` null).
    static ChildTouch touchObject(TouchInfo& info, KivoObject& child, const KivoObjectPtr* held, const Point& c,
                                  KivoStage* s);
    void setStage(KivoStage* stage, bool rebind = false) override;
    KivoObjectContainer* asContainer() override { return this; }

    std::vector<KivoObjectPtr> Children;
};

using KivoObjectContainerPtr = std::shared_ptr<KivoObjectContainer>;

}  // namespace kivo
