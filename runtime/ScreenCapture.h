#pragma once
// Reading back the window as composited (every GPU layer and the display
// list), and the --screenshot frames written as PNG at the end of a frame.

#include <vector>

#include "runtime/LaunchOptions.h"
#include "runtime/image/BitmapData.h"

namespace runtime {

class ScreenCapture {
public:
    // The window's current picture as an opaque bitmap; none without a window.
    static BitmapDataPtr captureWindow();
    // Writes each shot's frame (counted from 1) when that frame has been
    // composited, before it is shown (a NativeApp frame-end hook).
    static void install(const std::vector<Screenshot>& shots);
};

}  // namespace runtime
