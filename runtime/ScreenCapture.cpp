/*
 * Reads the composited window back into a bitmap and, through a frame-end hook on NativeApp,
 * writes the requested frames out as PNG files, logging each success or failure.
 */
#include "runtime/ScreenCapture.h"

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/gpu/GpuWindow.h"
#include "runtime/image/PngWriter.h"

namespace runtime {

BitmapDataPtr ScreenCapture::captureWindow() {
    NativeApp& app = NativeApp::get();
    if (!app.hasWindow()) return nullptr;
    return GpuWindow::read(app.stageWidth(), app.stageHeight());
}

void ScreenCapture::install(const std::vector<Screenshot>& shots) {
    if (shots.empty()) return;
    // The list is captured by copy because the hook outlives this call.
    NativeApp::get().addFrameEndHook([shots] {
        // Shots count from 1: one asking for frame 1 matches while frameNumber() is 0.
        const uint64_t frame = NativeApp::get().frameNumber() + 1;
        for (const Screenshot& shot : shots) {
            if (shot.frame != frame) continue;
            BitmapDataPtr picture = captureWindow();
            // Stays the reported reason when picture is null, since the write is then skipped.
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
