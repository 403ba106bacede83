#pragma once
// The window's own drawing surface, as the frame loop and the screen capture
// see it: cleared, read back, and the frames handed to the device paced.

#include "runtime/image/BitmapData.h"

namespace runtime {

class GpuWindow {
public:
    // The size of the surface the window's back buffer really has (an
    // offscreen surface keeps its first size when the window is resized);
    // false when it cannot be told.
    static bool surfaceSize(int& width, int& height);
    // Clears the window's back buffer to opaque black.
    static void clear(int width, int height);
    // The window's back buffer, top row first, opaque; none without a device.
    static BitmapDataPtr read(int width, int height);
    // After the frame was handed to the window: lets at most two frames be
    // in flight, waiting for the one before this to finish. Without a limit
    // a driver that queues work (a software rasteriser) queues frames
    // without end once nothing reads a picture back.
    static void frameSubmitted();
    // Forgets the frames in flight (the device context goes away).
    static void forgetFrames();
};

}  // namespace runtime
