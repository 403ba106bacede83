#pragma once
// A node of the retained display tree: position, scale, rotation or a full
// affine matrix, alpha, visibility, colour transform and bitmap caching; its
// parent and stage; coordinate conversion, bounds and hit tests. Events sent
// to a node travel through its ancestors (capture, target, bubble).

#include <memory>
#include <optional>
#include <string>

#include "runtime/EventDispatcher.h"
#include "runtime/display/ColorTransform.h"
#include "runtime/display/DrawContext.h"
#include "runtime/display/Matrix.h"
#include "runtime/display/StageQuality.h"

typedef struct _cairo_surface cairo_surface_t;

namespace runtime {

class DisplayObjectContainer;
class Stage;

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    static constexpr const char* ADDED = "added";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";

    DisplayObject();
    ~DisplayObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    double x() const { return matrix_.tx; }
    void setX(double v);
    double y() const { return matrix_.ty; }
    void setY(double v);
    double scaleX() const { return scaleX_; }
    void setScaleX(double v);
    double scaleY() const { return scaleY_; }
    void setScaleY(double v);
    // Degrees, clockwise on screen, kept in -180..180.
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    // Width and height of the bounds in the parent's space; setting one scales.
    double width() const;
    void setWidth(double v);
    double height() const;
    void setHeight(double v);
    double alpha() const { return colorTransform_.alphaMultiplier; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v);

    // The full transform into the parent's space; setting it updates x, y,
    // scale and rotation.
    const Matrix& transformMatrix() const { return matrix_; }
    void setTransformMatrix(const Matrix& m);
    // From this node's space to the stage's (or the root's when off stage).
    Matrix concatenatedMatrix() const;
    const ColorTransform& colorTransform() const { return colorTransform_; }
    void setColorTransform(const ColorTransform& ct);

    // Cached nodes keep their last rasterised picture until their content or
    // their place on screen changes. The cache matrix, when set, is the
    // transform the picture is drawn with.
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool on);
    const std::optional<Matrix>& cacheAsBitmapMatrix() const { return cacheMatrix_; }
    void setCacheAsBitmapMatrix(std::optional<Matrix> m);

    // Pointer interaction: shapes and bitmaps are never targets themselves;
    // a hit on them targets the nearest interactive ancestor.
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool on) { mouseEnabled_ = on; }
    bool tabEnabled() const { return tabEnabled_; }
    void setTabEnabled(bool on) { tabEnabled_ = on; }
    bool doubleClickEnabled() const { return doubleClickEnabled_; }
    void setDoubleClickEnabled(bool on) { doubleClickEnabled_ = on; }
    virtual bool interactive() const { return true; }

    DisplayObjectContainer* parent() const { return parent_; }
    Stage* stage() const { return stage_; }
    DisplayObject* root();

    Point localToGlobal(const Point& p) const;
    Point globalToLocal(const Point& p) const;
    // Bounds in `targetSpace` (this node's own space when null), with strokes;
    // getRect leaves strokes out.
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    Rectangle getRect(const DisplayObject* targetSpace) const;
    // Stage coordinates; with shapeFlag the drawn pixels count, else the bounds.
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;

    // ---- used by the display list itself ----
    // Draws the node (transform, colour transform, cache) under `cr`.
    void render(DrawContext& context, const RenderOptions& options);
    // Draws only the node's content in its own space.
    virtual void renderContent(DrawContext& context, const RenderOptions& options) = 0;
    // Local bounds of the node and its descendants.
    virtual Rectangle localBounds(bool withStrokes) const = 0;
    // Whether a local point lies on the node's drawn content (descendants included).
    virtual bool hitTestLocal(double x, double y) const = 0;
    // The object that receives pointer events at a stage point; `hit` tells
    // whether anything of this subtree lies there even when no target does.
    virtual DisplayObject* findMouseTarget(double stageX, double stageY, bool& hit);
    // Content changed: drops caches up to the root and asks for a redraw.
    void invalidate();
    // Attachment bookkeeping, called by containers.
    void setParentInternal(DisplayObjectContainer* parent);
    virtual void setStageInternal(Stage* stage);

protected:
    EventDispatcher* eventParent() const override;
    Rectangle boundsIn(const DisplayObject* targetSpace, bool withStrokes) const;

private:
    void recompose();
    void renderCached(DrawContext& context, const RenderOptions& options);
    void dropCache();

    std::string name_;
    Matrix matrix_;
    double scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    ColorTransform colorTransform_;
    bool visible_ = true;
    bool cacheAsBitmap_ = false;
    std::optional<Matrix> cacheMatrix_;
    bool mouseEnabled_ = true;
    bool tabEnabled_ = false;
    bool doubleClickEnabled_ = false;
    DisplayObjectContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;

    cairo_surface_t* cache_ = nullptr;
    bool cacheValid_ = false;
    Matrix cacheDeviceMatrix_;
    double cacheOriginX_ = 0, cacheOriginY_ = 0;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace runtime
