#pragma once
// The root of a window's display tree. It routes the app's mouse and key
// events into the tree (hit test, over/out and roll events, press, release
// and click on the object under the pointer; keys to the focused object),
// keeps the keyboard focus, redraws the tree into its frame bitmap only
// after something changed, and composites that frame over the GPU layers.

#include <memory>
#include <vector>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/gpu/DisplayOverlay.h"
#include "runtime/image/BitmapData.h"

typedef struct _cairo_surface cairo_surface_t;

namespace runtime {

class MouseEvent;
class KeyboardEvent;
class NativeApp;

class Stage : public DisplayObjectContainer {
public:
    static constexpr const char* RESIZE = "resize";
    // The render pass order of the display list: after the GPU layers (0..3).
    static constexpr int RENDER_ORDER = 100;

    // With an app, follows its size and input and composites in its frames.
    explicit Stage(NativeApp* app = nullptr);
    ~Stage() override;

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // Sends RESIZE when the size changes.
    void setSize(int width, int height);
    StageQuality quality() const { return quality_; }
    void setQuality(StageQuality q);

    DisplayObject* focus() const { return focus_; }
    // Null clears the focus. Objects not on this stage are refused.
    void setFocus(DisplayObject* obj);

    // Routing of window input (the app's events are forwarded here).
    void handleMouse(const MouseEvent& e);
    void handleKey(const KeyboardEvent& e);

    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Redraws the tree into frame() if it changed; true when it drew.
    bool renderIfDirty();
    const BitmapData& frame() const { return *frame_; }
    // The render pass: redraw when dirty, upload, blend over the window;
    // skipped while the picture is fully transparent.
    void composite();
    // True when the last redraw left every pixel transparent.
    bool frameBlank() const { return blank_; }
    // Frames in which the picture was blended over the window.
    uint64_t compositeCount() const { return composites_; }
    uint64_t redrawCount() const { return redraws_; }

    // An object left the stage: drop focus, hover and press references to it.
    void forget(DisplayObject* obj);

    // Stage rules: fixed at the origin, never a child.
    DisplayObject* findMouseTarget(double stageX, double stageY, bool& hit) override;

protected:
    EventDispatcher* eventParent() const override { return nullptr; }

private:
    void sendMouse(DisplayObject* target, const char* type, const MouseEvent& from, bool bubbles = true);
    void updateHover(DisplayObject* target, const MouseEvent& from);
    void ensureFrame();
    static bool isBlank(const BitmapData& frame);

    NativeApp* app_;
    int width_ = 0, height_ = 0;
    StageQuality quality_ = StageQuality::HIGH;
    DisplayObject* focus_ = nullptr;
    DisplayObject* hover_ = nullptr;
    DisplayObject* pressed_ = nullptr;
    std::vector<DisplayObject*> oldChain_, newChain_;
    bool dirty_ = true;
    uint64_t redraws_ = 0;
    std::unique_ptr<BitmapData> frame_;
    cairo_surface_t* surface_ = nullptr;
    DisplayOverlay overlay_;
    bool uploaded_ = false;
    bool blank_ = true;
    uint64_t composites_ = 0;
    std::vector<EventListenerPtr> appListeners_;
};

}  // namespace runtime
