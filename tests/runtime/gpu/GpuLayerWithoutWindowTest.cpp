// Without a window there is no GL context: the layer reports an error.
#include <gtest/gtest.h>

#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuErrorEvent.h"
#include "runtime/gpu/GpuLayer.h"

using namespace runtime;

TEST(GpuLayerWithoutWindow, ReportsAnErrorOnALaterFrame) {
    GpuLayer& layer = GpuLayer::layer(2);
    std::string text;
    int created = 0;
    // Copies the text out, so it can be checked after the event is gone.
    auto onError = makeListenerFor<GpuErrorEvent>([&](GpuErrorEvent& e) { text = e.text; });
    auto onCreate = makeListener([&](Event&) { ++created; });
    layer.addEventListener(GpuErrorEvent::ERROR, onError);
    layer.addEventListener(GpuLayer::CONTEXT_CREATE, onCreate);
    layer.requestContext();
    // The request itself stays silent. The failure arrives as an event during the next frame, so a
    // caller may also add its listeners just after requesting.
    EXPECT_TRUE(text.empty());
    NativeApp::get().runFrame();
    EXPECT_NE(text.find("No GPU context"), std::string::npos);
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(layer.context());
}
