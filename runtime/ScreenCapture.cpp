/*
 * Reads the window's framebuffer back into a bitmap and writes chosen frames as PNG files.
 * install() adds one frame-end hook that calls captureWindow() for each shot due, at a point where
 * the frame is drawn but not yet presented.
 */
#include "runtime/ScreenCapture.h"

#include <epoxy/gl.h>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/image/PngWriter.h"

namespace runtime {

BitmapDataPtr ScreenCapture::captureWindow() {
    NativeApp& app = NativeApp::get();
    if (!app.hasWindow() || !GpuContext::glAvailable()) return nullptr;
    const int w = app.stageWidth();
    const int h = app.stageHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The binding and pack alignment above were set directly through GL, so state cached by
    // GpuContext may no longer match.
    GpuContext::invalidateStateCache();
    auto bitmap = std::make_shared<BitmapData>(w, h, false, 0xFF000000u);
    uint32_t* out = bitmap->pixels();
    for (int y = 0; y < h; ++y) {
        // GL returns the bottom row first and the bitmap starts at the top: with h = 768, y = 0
        // reads row 767.
        const uint8_t* row = rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            // Bytes R, G, B become 0xFFRRGGBB, so 0x10, 0x20, 0x30 give 0xFF102030; the alpha read
            // back is dropped.
            out[static_cast<size_t>(y) * w + x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return bitmap;
}

void ScreenCapture::install(const std::vector<Screenshot>& shots) {
    if (shots.empty()) return;
    NativeApp::get().addFrameEndHook([shots] {
        // The app's counter starts at 0 and shots count from 1, so a counter of 0 matches a shot
        // of frame 1.
        const uint64_t frame = NativeApp::get().frameNumber() + 1;
        for (const Screenshot& shot : shots) {
            if (shot.frame != frame) continue;
            BitmapDataPtr picture = captureWindow();
            // This text stands when there is no picture, as the && below then skips the PNG
            // writer.
            std::string error = "no window to capture";
            if (picture && PngWriter::write(*picture, shot.file, &error)) {
                DebugOutput::write("Screenshot of frame " + std::to_string(frame) + " written to " + shot.file);
            } else {
                DebugOutput::write("Cannot write the screenshot " + shot.file + ": " + error);
            }
        }
    });
}

}  // namespace runtime
