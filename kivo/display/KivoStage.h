#pragma once
// The root of the scene graph: gets a GPU context from a runtime GPU layer,
// maps stage pixels to clip space, records pointer input and routes it once
// per frame (priority 1000, ahead of the application's frame work), rebuilds
// every GPU resource after a lost context, and draws the tree.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kivo/TouchInfo.h"
#include "kivo/display/KivoObjectContainer.h"
#include "kivo/display/KivoStageResource.h"
#include "kivo/events/TouchEvent.h"
#include "runtime/Event.h"
#include "runtime/image/BitmapData.h"

namespace runtime {
class GpuContext;
class MouseEvent;
class NativeApp;
class TouchEvent;
}  // namespace runtime

namespace kivo {

class KivoBatch;

class KivoStage : public KivoObjectContainer {
public:
    using ContextPtr = std::shared_ptr<runtime::GpuContext>;
    using ReadyHandler = std::function<void(const ContextPtr&)>;

    static std::array<KivoStage*, 4> Stages;

    KivoStage(runtime::NativeApp& window, ReadyHandler onReady, std::optional<Rectangle> viewPort = std::nullopt,
              int antiAlias = 0, bool depthAndStencil = false, uint32_t stageID = 0);
    ~KivoStage() override;

    runtime::NativeApp* MainStage = nullptr;
    uint32_t StageID = 0;
    ContextPtr Context;
    uint32_t ClickTimer = 2000;
    double ClickDistanceSqr = 1600;
    double BackgroundRed = 0;
    double BackgroundGreen = 0;
    double BackgroundBlue = 0;
    double BackgroundAlpha = 1;
    Matrix3D ModelView;
    Rectangle ViewPort;
    int AntiAlias = 0;
    bool DepthAndStencil = false;
    std::vector<std::weak_ptr<KivoStageResource>> AllTextures;
    std::vector<std::weak_ptr<KivoStageResource>> AllParticles;
    bool ErrorChecking = false;
    bool AutoResize = false;
    // Textured quads waiting to be drawn in one call (KivoBatch::of).
    std::unique_ptr<KivoBatch> Batch;

    void setViewport(std::optional<Rectangle> viewPort = std::nullopt);
    void setAutoResize(bool autoResize);
    void resetModelView();
    int setMaxTouches(int maxTouches);
    void setErrorChecking(bool errorChecking);
    void loseContext();
    void onMouseEvent(runtime::MouseEvent& event);
    void onTouchEvent(runtime::TouchEvent& event);
    void draw();
    void setBackgroundColor(uint32_t rgb);
    runtime::BitmapDataPtr screenCapture();

    bool touchTest(TouchInfo& info, double localX, double localY) override;
    std::optional<Rectangle> getLocalBounds() override;

    // Weak-keyed registration of pages and effects (added once each).
    static void addTo(std::vector<std::weak_ptr<KivoStageResource>>& set,
                      const std::shared_ptr<KivoStageResource>& resource);
    static void removeFrom(std::vector<std::weak_ptr<KivoStageResource>>& set, const KivoStageResource* resource);

protected:
    friend class KivoAnimData;
    friend class KivoObject;
    friend class KivoObjectContainer;

    // Engine-internal: the shared events, the pointer records, the hovered sets.
    std::unique_ptr<TouchEvent> MouseDown, MouseMove, MouseDrag, MouseOver, MouseOut, MouseUp, MouseClick;
    std::vector<TouchInfo> Touches;
    // An object hit by routing. Detached objects stay in the sets until the
    // next routing sends them OUT; destroyed ones drop out on their own.
    // The stage itself is held without ownership (it routes, so it lives).
    struct Hovered {
        KivoObject* object = nullptr;  // identity, compared only while `alive` holds
        std::weak_ptr<KivoObject> alive;
        bool unowned = false;
        bool is(const KivoObject* o) const { return object == o && (unowned || !alive.expired()); }
        std::shared_ptr<KivoObject> lock() const {
            return unowned ? std::shared_ptr<KivoObject>(std::shared_ptr<KivoObject>(), object) : alive.lock();
        }
    };
    std::vector<Hovered> LastHovered;
    std::vector<Hovered> CurrentlyHovered;

    // Adds the object to this frame's hovered set; false when it was there already.
    bool markHovered(const std::shared_ptr<KivoObject>& object);
    bool wasHovered(const KivoObject* object) const;
    void unmarkLastHovered(const KivoObject* object);

private:
    enum class PointerKind { DOWN, UP, MOVE };
    void onContext(runtime::Event& event);
    void onContextError(runtime::Event& event);
    void recoverContext();
    void applyContextSettings();
    void route();
    // Step 2 of routing: every active record through the hit test.
    void routeRecords();
    void deliverPending(TouchInfo& info);
    void record(PointerKind kind, double windowX, double windowY, bool touch, bool buttonDown, int finger);
    void releaseOutside(TouchInfo& info, double px, double py);
    void leaveWindow();
    void renderTree();

    ReadyHandler onReady_;
    bool prepared_ = false;
    bool hadContext_ = false;
    std::shared_ptr<KivoObjectContainer> StageEventContainer;
    runtime::EventListenerPtr contextListener_, errorListener_, frameListener_, resizeListener_;
    // The mouse is always followed, so a touch-screen laptop keeps its mouse;
    // the touches too where the device has them. The pointer copy the system
    // makes of a first finger lands in the same frame on the same record, so
    // a touch still counts once.
    runtime::EventListenerPtr mouseListener_, touchListener_;
    // Routing walks the pointer records by reference: a record count asked
    // for by one of its listeners takes effect once the walk is over.
    bool routing_ = false;
    size_t pendingTouches_ = 0;
};

}  // namespace kivo
