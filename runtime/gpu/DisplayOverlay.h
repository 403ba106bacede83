#pragma once
// The display list's picture on the GPU: one texture holding the stage's
// premultiplied BGRA frame, drawn over the window with premultiplied
// alpha blending, where the GPU's calls run (GpuDevice).

#include <cstdint>

#include "runtime/image/BitmapData.h"

namespace runtime {

struct DisplayOverlayGl;

class DisplayOverlay {
public:
    DisplayOverlay();
    ~DisplayOverlay();
    DisplayOverlay(const DisplayOverlay&) = delete;
    DisplayOverlay& operator=(const DisplayOverlay&) = delete;

    // Replaces the texture's pixels (recreating it when the size changed);
    // the pixels are copied, so `frame` may change at once.
    bool upload(const BitmapData& frame);
    // Blends the texture over the whole viewport of width x height pixels.
    void draw(int width, int height);
    // Whether the texture still holds the last upload: not after a context
    // the browser lost and restored, which took the GL objects with it.
    bool holdsPicture() const;

private:
    DisplayOverlayGl* gl_;  // the GL objects, handed to the calls that use them
    bool uploaded_ = false;
};

}  // namespace runtime
