#pragma once
// One of the window's four GPU layers. A layer hands out a GPU context on
// request, on a later frame (CONTEXT_CREATE), or an error notification
// (GpuErrorEvent) when no context can be made. When its context is disposed
// (lost), the layer reports a fresh one on a later frame.
//
// Layers are composited onto the window in order 0 to 3 (render passes 0-3
// of NativeApp), each at its position, showing its last presented picture;
// the vector display list draws over them in a later pass.

#include <memory>

#include "runtime/EventDispatcher.h"

namespace runtime {

class GpuContext;

class GpuLayer : public EventDispatcher {
public:
    static constexpr const char* CONTEXT_CREATE = "context3DCreate";
    static constexpr int COUNT = 4;

    // Raises RangeError for a number outside 0..3.
    static GpuLayer& layer(int index);

    int index() const { return index_; }
    double x() const { return x_; }
    double y() const { return y_; }
    void setPosition(double x, double y) {
        x_ = x;
        y_ = y;
    }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // The current context, or none.
    const std::shared_ptr<GpuContext>& context() const { return context_; }
    // Asks for a context. On a later frame the layer dispatches CONTEXT_CREATE
    // (context() is then set) or a GpuErrorEvent. A layer that already holds
    // a context reports it again.
    void requestContext();
    // Drops the context without asking for another (teardown).
    void releaseContext();

    // Loses the context of every layer, as a device reset would: each
    // reports a fresh one at the next frame start (--lose-context).
    static void loseAllContexts();

    // Called by a context that is being disposed.
    void contextDisposed(GpuContext* context);
    // True when `context` (this layer's) may draw this frame straight into
    // the window: the layer is visible at the window's corner, the context
    // covers the window exactly without multisampling, depth or stencil,
    // and no other visible layer holds a context.
    bool mayDrawToWindow(const GpuContext& context) const;

private:
    explicit GpuLayer(int index) : index_(index) {}
    static void installHooks();
    void deliverPending();
    void composite();

    int index_;
    double x_ = 0;
    double y_ = 0;
    bool visible_ = true;
    bool pending_ = false;
    uint64_t pendingSince_ = 0;  // frame starts seen at the request
    int nextContextId_ = 1;
    std::shared_ptr<GpuContext> context_;
};

}  // namespace runtime
