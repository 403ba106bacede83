// KivoStage: construction, context arrival and recovery, viewport and
// model-view, input recording, per-frame routing, drawing and capture.
#include "kivo/display/KivoStage.h"

#include "kivo/display/KivoBatch.h"

#include <algorithm>

#include "kivo/KivoProgram.h"
#include "runtime/Assert.h"
#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuErrorEvent.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/input/Input.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/input/TouchEvent.h"

namespace kivo {
namespace {

// The constructor and destructor walk these same tables, so the listeners added and removed stay
// in step.
constexpr const char* kMouseTypes[] = {runtime::MouseEvent::MOUSE_DOWN, runtime::MouseEvent::MOUSE_UP,
                                       runtime::MouseEvent::MOUSE_MOVE, runtime::MouseEvent::MOUSE_OUT};
constexpr const char* kTouchTypes[] = {runtime::TouchEvent::TOUCH_BEGIN, runtime::TouchEvent::TOUCH_END,
                                       runtime::TouchEvent::TOUCH_MOVE};

}  // namespace

// Plain pointers that own nothing, indexed by stage id. The constructor fills a slot and the
// destructor empties it.
std::array<KivoStage*, 4> KivoStage::Stages{};

// ---- construction --------------------------------------------------------------

namespace {

// A layer whose context has been disposed counts as free and can carry a new stage.
bool layerTaken(runtime::GpuLayer& layer) { return layer.context() && !layer.context()->disposed(); }

}  // namespace

// If the layer already has a live context, the handler receives that context at once and the
// result is null, so callers must check it. Otherwise the handler runs when the new stage's
// context arrives or fails.
std::shared_ptr<KivoStage> KivoStage::create(runtime::NativeApp& window, ReadyHandler onReady,
                                             std::optional<Rectangle> viewPort, int antiAlias, bool depthAndStencil,
                                             uint32_t stageID) {
    if (stageID >= Stages.size()) throw runtime::RangeError("Stage id must be 0 to 3");
    runtime::GpuLayer& layer = runtime::GpuLayer::layer(static_cast<int>(stageID));
    if (layerTaken(layer)) {
        if (onReady) onReady(layer.context());
        return nullptr;
    }
    return std::shared_ptr<KivoStage>(
        new KivoStage(window, std::move(onReady), viewPort, antiAlias, depthAndStencil, stageID));
}

KivoStage::KivoStage(runtime::NativeApp& window, ReadyHandler onReady, std::optional<Rectangle> viewPort, int antiAlias,
                     bool depthAndStencil, uint32_t stageID)
    : onReady_(std::move(onReady)) {
    runtime::GpuLayer& layer = runtime::GpuLayer::layer(static_cast<int>(stageID));
    GULPO_ASSERT(!layerTaken(layer));
    KivoProgram::init();
    MainStage = &window;
    StageID = stageID;
    // The stage is the root of its own tree. Children take this pointer when added, and event
    // delivery requires it of the stage too.
    _stage = this;
    AntiAlias = antiAlias;
    DepthAndStencil = depthAndStencil;
    Stages[StageID] = this;
    ViewPort = viewPort.value_or(Rectangle{0, 0, double(window.stageWidth()), double(window.stageHeight())});
    layer.setPosition(ViewPort.x, ViewPort.y);
    // renderTree calls render directly, without renderChild, so nothing else fills these vectors.
    // They start neutral; the inherited zero multipliers would wipe out every child's colour and
    // alpha.
    ColorMultVector = {1, 1, 1, 1};
    ColorAddVector = {0, 0, 0, 0};
    resetModelView();

    // These events are created once and reused for each delivery. touchObject recognises a press
    // by comparing addresses with MouseDown, so the objects must not be replaced while events are
    // queued.
    MouseDown = std::make_unique<TouchEvent>(TouchEvent::DOWN, true);
    MouseMove = std::make_unique<TouchEvent>(TouchEvent::MOVE);
    MouseDrag = std::make_unique<TouchEvent>(TouchEvent::DRAG, true);
    MouseOver = std::make_unique<TouchEvent>(TouchEvent::OVER);
    MouseOut = std::make_unique<TouchEvent>(TouchEvent::OUT);
    MouseUp = std::make_unique<TouchEvent>(TouchEvent::UP);
    MouseClick = std::make_unique<TouchEvent>(TouchEvent::CLICK);
    LastHovered.reserve(64);
    CurrentlyHovered.reserve(64);

    // Both listeners are in place before the request, so a context or an error reported during the
    // call itself is not missed.
    contextListener_ = runtime::makeListener([this](runtime::Event& e) { onContext(e); });
    errorListener_ = runtime::makeListener([this](runtime::Event& e) { onContextError(e); });
    layer.addEventListener(runtime::GpuLayer::CONTEXT_CREATE, contextListener_);
    layer.addEventListener(runtime::GpuErrorEvent::ERROR, errorListener_);
    layer.requestContext();

    frameListener_ = runtime::makeListener([this](runtime::Event&) { route(); });
    window.addEventListener(runtime::NativeApp::ENTER_FRAME, frameListener_, false, 1000);

    mouseListener_ = runtime::makeListenerFor<runtime::MouseEvent>([this](runtime::MouseEvent& e) { onMouseEvent(e); });
    for (const char* type : kMouseTypes) window.addEventListener(type, mouseListener_);
    if (runtime::Input::get().maxTouchPoints() >= 1) {
        touchListener_ =
            runtime::makeListenerFor<runtime::TouchEvent>([this](runtime::TouchEvent& e) { onTouchEvent(e); });
        for (const char* type : kTouchTypes) window.addEventListener(type, touchListener_);
    }
    // Creates the touch records. Until this runs the list is empty and pointer input is dropped.
    setMaxTouches(1);
}

KivoStage::~KivoStage() {
    removeChildren();  // releases the tree's GPU resources while the context lives
    runtime::NativeApp& window = *MainStage;
    // The listeners capture a bare pointer to this stage, so they have to be gone before it is.
    window.removeEventListener(runtime::NativeApp::ENTER_FRAME, frameListener_);
    window.removeEventListener(runtime::NativeApp::RESIZE, resizeListener_);
    for (const char* type : kMouseTypes) window.removeEventListener(type, mouseListener_);
    if (touchListener_) {
        for (const char* type : kTouchTypes) window.removeEventListener(type, touchListener_);
    }
    runtime::GpuLayer& layer = runtime::GpuLayer::layer(static_cast<int>(StageID));
    layer.removeEventListener(runtime::GpuLayer::CONTEXT_CREATE, contextListener_);
    layer.removeEventListener(runtime::GpuErrorEvent::ERROR, errorListener_);
    // The stage's programs are given up before its context is released.
    KivoProgram::dispose(*this);
    layer.releaseContext();
    Context.reset();
    GULPO_ASSERT(StageID < Stages.size());
    if (Stages[StageID] == this) Stages[StageID] = nullptr;
    _stage = nullptr;
}

// ---- context -----------------------------------------------------------------

void KivoStage::applyContextSettings() {
    Context->setErrorChecking(ErrorChecking);
    // Sizes are cut to whole pixels and kept at 1 or more: 640.7 becomes 640, and an empty
    // viewport still gets a buffer of one pixel.
    Context->configureBackBuffer(std::max(1, static_cast<int>(ViewPort.width)),
                                 std::max(1, static_cast<int>(ViewPort.height)), AntiAlias, DepthAndStencil);
    Context->setCulling(runtime::TriangleFace::BACK);
    // draw() presents each frame it draws, so a single full-window stage
    // may draw straight into the window.
    Context->setPresentsEveryFrame(true);
}

void KivoStage::onContext(runtime::Event&) {
    Context = runtime::GpuLayer::layer(static_cast<int>(StageID)).context();
    applyContextSettings();
    // The first context goes to the handler. A later one means the previous was lost, so the
    // handler is left alone and the GPU resources are rebuilt. The flag is set before the callback
    // runs.
    if (!hadContext_) {
        hadContext_ = true;
        if (onReady_) onReady_(Context);
        return;
    }
    recoverContext();
}

void KivoStage::onContextError(runtime::Event&) {
    // A null context tells the handler that the first request failed. Once a context has arrived,
    // errors are no longer passed to it.
    if (!hadContext_ && onReady_) onReady_(nullptr);
}

// Pages and effects first, then the objects that draw with them.
void KivoStage::recoverContext() {
    KivoProgram::dispose(*this);
    if (Batch) Batch->dispose();
    for (auto* set : {&AllTextures, &AllParticles}) {
        // Walks a copy, because a resource may register or unregister itself while it rebinds and
        // so change the set.
        std::vector<std::weak_ptr<KivoStageResource>> items = *set;
        for (auto& weak : items) {
            if (auto resource = weak.lock()) resource->rebind(*this);
        }
    }
    // The rebind flag travels down through the containers, so each object in the tree hears of the
    // new context.
    setStage(this, true);
}

// Throws the context away on purpose. When the layer delivers another, onContext takes the
// recovery branch.
void KivoStage::loseContext() {
    if (!Context) throw runtime::Error("Stage has no GPU context");
    Context->dispose();
}

void KivoStage::setErrorChecking(bool errorChecking) {
    if (!Context) throw runtime::Error("Stage has no GPU context");
    // Remembered so that applyContextSettings can repeat it on a later context.
    ErrorChecking = errorChecking;
    Context->setErrorChecking(errorChecking);
}

// Expired entries are dropped on each call, so the set does not fill with dead resources, and a
// resource already registered is not added twice.
void KivoStage::addTo(std::vector<std::weak_ptr<KivoStageResource>>& set,
                      const std::shared_ptr<KivoStageResource>& resource) {
    set.erase(std::remove_if(set.begin(), set.end(), [](const auto& w) { return w.expired(); }), set.end());
    for (auto& w : set) {
        if (w.lock() == resource) return;
    }
    set.push_back(resource);
}

// Also works while the resource is being destroyed: its weak entry has expired by then and goes
// out with the other expired ones.
void KivoStage::removeFrom(std::vector<std::weak_ptr<KivoStageResource>>& set, const KivoStageResource* resource) {
    set.erase(std::remove_if(set.begin(), set.end(),
                             [&](const auto& w) { return w.expired() || w.lock().get() == resource; }),
              set.end());
}

// ---- viewport ----------------------------------------------------------------

void KivoStage::setViewport(std::optional<Rectangle> viewPort) {
    if (!Context) throw runtime::Error("Stage has no GPU context");
    ViewPort = viewPort.value_or(Rectangle{0, 0, double(MainStage->stageWidth()), double(MainStage->stageHeight())});
    // The projection and the back buffer both follow from the viewport's size, so the two are
    // renewed together.
    resetModelView();
    Context->configureBackBuffer(std::max(1, static_cast<int>(ViewPort.width)),
                                 std::max(1, static_cast<int>(ViewPort.height)), AntiAlias, DepthAndStencil);
}

void KivoStage::setAutoResize(bool autoResize) {
    // Returning early when nothing changes keeps a second resize listener from being added over
    // the first.
    if (autoResize == AutoResize) return;
    AutoResize = autoResize;
    if (autoResize) {
        // Called without a viewport, so each resize makes the stage cover the whole window,
        // replacing any smaller area set before.
        resizeListener_ = runtime::makeListener([this](runtime::Event&) { setViewport(); });
        MainStage->addEventListener(runtime::NativeApp::RESIZE, resizeListener_);
    } else {
        MainStage->removeEventListener(runtime::NativeApp::RESIZE, resizeListener_);
        resizeListener_.reset();
    }
}

void KivoStage::resetModelView() {
    const double w = ViewPort.width, h = ViewPort.height;
    // Maps viewport pixels to clip space, moving first and scaling second, with y flipped. For 800
    // by 600, (0, 0) becomes (-400, -300) and then (-1, 1), the top left, while (800, 600) ends at
    // (1, -1).
    ModelView = Matrix3D::scale(2 / w, -2 / h, 1) * Matrix3D::translation(-w / 2, -h / 2, 0);
}

// The device's own limit wins when it is higher: asking for 1 where 10 are supported gives 10.
// Records are reset, not kept. During routing a record is in use by reference, so the new count
// waits until the walk ends.
int KivoStage::setMaxTouches(int maxTouches) {
    int count = std::max(maxTouches, runtime::Input::get().maxTouchPoints());
    if (count <= 0) count = 1;
    if (routing_) pendingTouches_ = static_cast<size_t>(count);
    else Touches.assign(static_cast<size_t>(count), TouchInfo{});
    return count;
}

void KivoStage::setBackgroundColor(uint32_t rgb) {
    BackgroundRed = ((rgb >> 16) & 0xFF) / 255.0;
    BackgroundGreen = ((rgb >> 8) & 0xFF) / 255.0;
    BackgroundBlue = (rgb & 0xFF) / 255.0;
    // Choosing a colour also makes the background opaque.
    BackgroundAlpha = 1;
}

// ---- input -------------------------------------------------------------------

void KivoStage::onMouseEvent(runtime::MouseEvent& event) {
    // Where touches are followed, the pointer copy the system makes of a
    // finger would count the touch twice.
    if (event.fromTouch && touchListener_) return;
    const std::string& type = event.type();
    if (type == runtime::MouseEvent::MOUSE_OUT) {
        leaveWindow();
        return;
    }
    PointerKind kind = type == runtime::MouseEvent::MOUSE_DOWN ? PointerKind::DOWN
                       : type == runtime::MouseEvent::MOUSE_UP ? PointerKind::UP
                                                               : PointerKind::MOVE;
    record(kind, event.stageX, event.stageY, false, event.buttonDown, 0);
}

void KivoStage::onTouchEvent(runtime::TouchEvent& event) {
    const std::string& type = event.type();
    PointerKind kind = type == runtime::TouchEvent::TOUCH_BEGIN ? PointerKind::DOWN
                       : type == runtime::TouchEvent::TOUCH_END ? PointerKind::UP
                                                                : PointerKind::MOVE;
    record(kind, event.stageX, event.stageY, true, true, event.touchPointID);
}

// The mouse left the window: as a move outside it.
void KivoStage::leaveWindow() {
    if (!interactive || !visible || Touches.empty()) return;
    TouchInfo& info = Touches[0];
    if (info.FollowsFinger) return;  // a finger drives the record, not the mouse
    // With events still waiting, the record stays active so the next frame can deliver them, and
    // only then rests. Without any it rests at once. A resting record hits nothing, which brings
    // OUT to the objects it was over.
    if (info.pendingCount()) info.Deactivate = true;
    else info.Active = false;
}

// Only updates the record and queues events. Listeners run later, when route is called at the
// start of a frame.
void KivoStage::record(PointerKind kind, double windowX, double windowY, bool touch, bool buttonDown, int finger) {
    if (!interactive || !visible || Touches.empty()) return;
    TouchInfo& info = Touches[0];
    // Every finger would drive the one record: it follows the first finger
    // down until that one lifts, and no other.
    if (touch && (info.FollowsFinger ? finger != info.Finger : kind != PointerKind::DOWN)) return;
    const double px = windowX - ViewPort.x;
    const double py = windowY - ViewPort.y;
    const double w = ViewPort.width, h = ViewPort.height;
    // A finger may land exactly on the right or bottom edge, the mouse may not: in a viewport 800
    // wide, 800 is inside for a touch and outside for the mouse.
    const bool inside = touch ? px >= 0 && px <= w && py >= 0 && py <= h : px >= 0 && px < w && py >= 0 && py < h;
    if (!inside) {
        if (kind == PointerKind::UP && info.Pressed) {
            // The release is pulled to the nearest edge, so 850 in a viewport 800 wide becomes
            // 800.
            releaseOutside(info, std::clamp(px, 0.0, w), std::clamp(py, 0.0, h));
        } else if (!touch) {
            // The pointer is gone; what it did before leaving is still delivered.
            if (info.pendingCount()) info.Deactivate = true;
            else info.Active = false;
        }
        return;
    }
    info.Active = true;
    info.StageX = px;
    info.StageY = py;
    // Events carry the point in the stage's own space, while hit testing later starts again from
    // the viewport point, so both are queued.
    const Point p = getInverseLocalTransform().transformPoint(px, py);
    const uint32_t now = static_cast<uint32_t>(MainStage->getTimer());
    switch (kind) {
        case PointerKind::DOWN:
            info.queue({MouseDown.get(), false, px, py, p.x, p.y});
            info.DownTime = now;
            info.DownX = p.x;
            info.DownY = p.y;
            info.Pressed = true;
            // A new press cancels a rest requested earlier in the same frame, for example by the
            // UP of a quick first tap.
            info.Deactivate = false;
            info.FollowsFinger = touch;
            info.Finger = finger;
            break;
        case PointerKind::UP: {
            // DownTime above zero means the press can still become a click. The subtraction is
            // unsigned, so the elapsed time stays right when the timer wraps: down at 1000 and up
            // at 1200 gives 200, compared with ClickTimer.
            const bool click = info.DownTime > 0 && now - info.DownTime < ClickTimer;
            info.queue({MouseUp.get(), click, px, py, p.x, p.y});
            info.DownTime = 0;
            info.Pressed = false;
            info.FollowsFinger = false;
            // A lifted finger does not hover, so its record rests after this UP, unlike the
            // mouse's.
            if (touch) info.Deactivate = true;
            break;
        }
        case PointerKind::MOVE: {
            const double dx = p.x - info.DownX, dy = p.y - info.DownY;
            // Squared lengths avoid a root: a shift of 3 and 4 gives 25. Going too far clears the
            // time for good, so moving back before the release does not restore the click.
            if (info.DownTime > 0 && dx * dx + dy * dy > ClickDistanceSqr) info.DownTime = 0;
            // When an event is handed back, the move only updates its position and keeps its type
            // and click flag, so moves between two frames do not pile up.
            if (TouchInfo::Pending* last = info.lastPending()) {
                *last = {last->Event, last->Click, px, py, p.x, p.y};
            } else {
                info.queue({touch || buttonDown ? MouseDrag.get() : MouseMove.get(), false, px, py, p.x, p.y});
            }
            break;
        }
    }
}

// A press let go outside the viewport still ends: UP at the nearest point of
// the edge (no click), and the record rests until the pointer comes back.
void KivoStage::releaseOutside(TouchInfo& info, double px, double py) {
    const Point p = getInverseLocalTransform().transformPoint(px, py);
    info.queue({MouseUp.get(), false, px, py, p.x, p.y});
    // The record may already be resting if the mouse left while pressed. routeRecords skips
    // inactive records, so it is woken to deliver this UP and then put to rest.
    info.Active = true;
    info.Deactivate = true;
    info.DownTime = 0;
    info.Pressed = false;
    info.FollowsFinger = false;
}

// ---- routing -------------------------------------------------------------------

bool KivoStage::markHovered(KivoObject& object, const KivoObjectPtr* held) {
    auto same = [&](const Hovered& h) { return h.is(&object); };
    if (std::any_of(CurrentlyHovered.begin(), CurrentlyHovered.end(), same)) return false;
    const bool isStage = &object == this;
    GULPO_ASSERT(isStage != (held != nullptr));  // every other object is routed through its owner
    std::weak_ptr<KivoObject> alive;
    if (held) alive = *held;
    CurrentlyHovered.push_back({&object, std::move(alive), isStage});
    return true;
}

bool KivoStage::wasHovered(const KivoObject* object) const {
    return std::any_of(LastHovered.begin(), LastHovered.end(), [&](const Hovered& h) { return h.is(object); });
}

void KivoStage::unmarkLastHovered(const KivoObject* object) {
    for (Hovered& h : LastHovered) {
        // The entry is blanked rather than erased. Its empty pointer makes route pass over it.
        if (h.is(object)) h = Hovered{};
    }
}

void KivoStage::route() {
    // Last frame's hits become the list to compare with, and the other vector is reused for this
    // frame. Hit testing strikes out the objects still under the pointer, leaving those it has
    // left.
    std::swap(LastHovered, CurrentlyHovered);
    CurrentlyHovered.clear();
    routeRecords();
    // Objects hit last frame and not in this one, attached or not. Listeners
    // of OUT may destroy objects: each entry is locked before it is used.
    for (size_t i = 0; i < LastHovered.size(); ++i) {
        const Hovered& left = LastHovered[i];
        const KivoObjectPtr held = left.alive.lock();
        KivoObject* object = left.isStage ? this : held.get();
        if (!object) continue;
        // Leaving the object disarms its click, so pressing, sliding off and returning to release
        // sends no CLICK.
        object->_waitingMouseUp = false;
        object->dispatchEvent(*MouseOut);
    }
}

void KivoStage::routeRecords() {
    struct Walk {
        KivoStage& stage;
        // Done in a destructor so that it also happens when a listener throws. Otherwise the stage
        // would stay marked as routing and a postponed record count would never be applied.
        ~Walk() {
            stage.routing_ = false;
            if (stage.pendingTouches_ == 0) return;
            stage.Touches.assign(stage.pendingTouches_, TouchInfo{});
            stage.pendingTouches_ = 0;
        }
    } walk{*this};
    routing_ = true;
    for (size_t i = 0; i < Touches.size(); ++i) {
        TouchInfo& info = Touches[i];
        if (!info.Active) continue;
        deliverPending(info);
        // Checked after the delivery, so the events queued before the pointer left still reach
        // their objects.
        if (info.Deactivate) {
            info.Deactivate = false;
            info.Active = false;
        }
    }
}

// Each pending event is hit-tested where it happened and delivered in the
// order it came, a CLICK right after its UP; a record without events is
// still tested, for OVER and OUT.
void KivoStage::deliverPending(TouchInfo& info) {
    const size_t count = info.pendingCount();
    // Runs at least once: no pending events give one pass that only tests for hovering, two events
    // give two passes.
    for (size_t i = 0; i == 0 || i < count; ++i) {
        double vx = info.StageX, vy = info.StageY;
        info.CurrEvent = nullptr;
        info.ClickEvent = nullptr;
        if (i < count) {
            const TouchInfo::Pending event = info.pending(i);
            info.setEvent(event.Event, event.X, event.Y);
            if (event.Click) {
                info.ClickEvent = MouseClick.get();
                MouseClick->stageX = event.X;
                MouseClick->stageY = event.Y;
            }
            vx = event.ViewX;
            vy = event.ViewY;
        }
        touchFromViewport(info, vx, vy);
        // Stopping applies to a single event, so the next one starts from the front again.
        info.Stopped = false;
    }
    info.clearPending();
    info.CurrEvent = nullptr;
    info.ClickEvent = nullptr;
}

void KivoStage::touchFromViewport(TouchInfo& info, double viewX, double viewY) {
    if (!interactive || !visible || !canRender) return;
    const Point c = InverseLocalTransform.transformPoint(viewX, viewY);
    // The stage enters the same path as its children, with no owner to pass, and so receives OVER,
    // the pending event and CLICK after them.
    KivoObjectContainer::touchObject(info, *this, nullptr, c, this);
}

// Reports a hit even where no child was, so the stage also receives events over its empty
// background. A child that stopped the event is still respected, through the Stopped flag.
bool KivoStage::touchTest(TouchInfo& info, double localX, double localY) {
    KivoObjectContainer::touchTest(info, localX, localY);
    return true;
}

std::optional<Rectangle> KivoStage::getLocalBounds() { return Rectangle{0, 0, ViewPort.width, ViewPort.height}; }

// ---- drawing -------------------------------------------------------------------

void KivoStage::renderTree() {
    if (!Context) throw runtime::Error("Stage has no GPU context");
    Context->clear(BackgroundRed, BackgroundGreen, BackgroundBlue, BackgroundAlpha);
    // One product of doubles a frame; below the stage the objects compose
    // in floats (the x and y rows: drawing leaves z alone).
    render(Affine2D::fromMatrix(getTransform(ModelView)), 1);
    // Quads still queued would otherwise be missing from the frame that is presented or captured.
    if (Batch) Batch->flush();
}

void KivoStage::draw() {
    renderTree();
    Context->present();
}

// Draws the tree afresh and copies the result without presenting it, so a capture does not depend
// on an earlier draw.
runtime::BitmapDataPtr KivoStage::screenCapture() {
    renderTree();
    auto bitmap = std::make_shared<runtime::BitmapData>(static_cast<int>(ViewPort.width),
                                                        static_cast<int>(ViewPort.height), false, 0xFF000000u);
    Context->drawToBitmapData(*bitmap);
    return bitmap;
}

}  // namespace kivo
