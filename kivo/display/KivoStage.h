#pragma once
// The root of the scene graph: gets a GPU context from a runtime GPU layer,
// maps stage pixels to clip space, records pointer input and routes it once
// per frame (priority 1000, ahead of the application's frame work), rebuilds
// every GPU resource after a lost context, and draws the tree. Stages are
// made by create(), so every stage is a working one held by a shared pointer.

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

    // A stage drawing on GPU layer `stageID` (0 to 3, else RangeError).
    // onReady gets the context, or none when the runtime reports an error
    // instead; it is called once. When the layer already holds a live
    // context another stage draws there: onReady gets that context at once
    // and no stage is made (none is returned).
    static std::shared_ptr<KivoStage> create(runtime::NativeApp& window, ReadyHandler onReady,
                                             std::optional<Rectangle> viewPort = std::nullopt, int antiAlias = 0,
                                             bool depthAndStencil = false, uint32_t stageID = 0);
    ~KivoStage() override;
    KivoStage(const KivoStage&) = delete;
    KivoStage& operator=(const KivoStage&) = delete;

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
    // The stage itself has no owner to watch: it routes, so it lives.
    struct Hovered {
        KivoObject* object = nullptr;     // identity, compared only while the object lives
        std::weak_ptr<KivoObject> alive;  // empty for the stage
        bool isStage = false;
        bool is(const KivoObject* o) const { return object == o && (isStage || !alive.expired()); }
    };
    std::vector<Hovered> LastHovered;
    std::vector<Hovered> CurrentlyHovered;

    // Adds the object (held by its owner, or the stage itself with none) to
    // this frame's hovered set; false when it was there already.
    bool markHovered(KivoObject& object, const KivoObjectPtr* held);
    bool wasHovered(const KivoObject* object) const;
    void unmarkLastHovered(const KivoObject* object);

private:
    KivoStage(runtime::NativeApp& window, ReadyHandler onReady, std::optional<Rectangle> viewPort, int antiAlias,
              bool depthAndStencil, uint32_t stageID);

    enum class PointerKind { DOWN, UP, MOVE };
    void onContext(runtime::Event& event);
    void onContextError(runtime::Event& event);
    void recoverContext();
    void applyContextSettings();
    void route();
    // Step 2 of routing: every active record through the hit test.
    void routeRecords();
    void deliverPending(TouchInfo& info);
    // One hit test of a record at a viewport point: the stage is tested as
    // the viewport's only child, so it is entered, left and pressed like any
    // object, after the children it holds.
    void touchFromViewport(TouchInfo& info, double viewX, double viewY);
    void record(PointerKind kind, double windowX, double windowY, bool touch, bool buttonDown, int finger);
    void releaseOutside(TouchInfo& info, double px, double py);
    void leaveWindow();
    void renderTree();

    ReadyHandler onReady_;
    bool hadContext_ = false;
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
