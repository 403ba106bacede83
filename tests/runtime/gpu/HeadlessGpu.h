#pragma once
// Test helpers: the headless window and a context of GPU layer 0 with a
// configured back buffer, plus a tiny solid-colour program.

#include <gtest/gtest.h>

#include <memory>

#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuIndexBuffer.h"
#include "runtime/gpu/GpuLayer.h"
#include "runtime/gpu/GpuProgram.h"
#include "runtime/gpu/GpuTexture.h"
#include "runtime/gpu/GpuVertexBuffer.h"
#include "runtime/image/BitmapData.h"

namespace gputest {

inline void startHeadless(int width = 64, int height = 64) {
    runtime::NativeApp& app = runtime::NativeApp::get();
    if (app.hasWindow()) return;
    runtime::LaunchOptions options;
    options.headless = true;
    options.windowWidth = width;
    options.windowHeight = height;
    ASSERT_TRUE(app.start(options, "test"));
}

// The same at exactly this size: a test program run as one process keeps
// the window an earlier test made, perhaps at another size.
inline void startHeadlessSized(int width, int height) {
    startHeadless(width, height);
    runtime::NativeApp& app = runtime::NativeApp::get();
    if (app.stageWidth() != width || app.stageHeight() != height) app.setWindowSize(width, height);
}

// A fresh context of layer `index`, reported on a later frame.
inline std::shared_ptr<runtime::GpuContext> freshContext(int index = 0, int width = 64, int height = 64) {
    startHeadless();
    runtime::GpuLayer& layer = runtime::GpuLayer::layer(index);
    layer.releaseContext();
    layer.requestContext();
    for (int i = 0; i < 3 && !layer.context(); ++i) runtime::NativeApp::get().runFrame();
    auto context = layer.context();
    if (context) context->configureBackBuffer(width, height, 0, false);
    return context;
}

// Pixel as 0xAARRGGBB, read from the back buffer.
inline uint32_t pixelAt(runtime::GpuContext& context, int x, int y) {
    runtime::BitmapData bitmap(context.backBufferWidth(), context.backBufferHeight(), true, 0);
    context.drawToBitmapData(bitmap);
    return bitmap.getPixel32(x, y);
}

inline int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

constexpr const char* kSolidVertex =
    "#version 300 es\n"
    "in vec4 va0;\n"
    "uniform vec4 vc[4];\n"
    "void main() { gl_Position = vec4(dot(vc[0], va0), dot(vc[1], va0), dot(vc[2], va0), dot(vc[3], va0)); }\n";
constexpr const char* kSolidFragment =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform vec4 fc[1];\n"
    "out vec4 color;\n"
    "void main() { color = fc[0]; }\n";

// Identity rows for vc0-3: positions are clip coordinates.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace gputest
