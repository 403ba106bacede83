#pragma once
// The display list's picture on the GPU: one texture holding the stage's
// premultiplied BGRA frame, drawn over the window with premultiplied
// alpha blending. Needs the app's GL context to be current.

#include <cstdint>

#include "runtime/image/BitmapData.h"

namespace runtime {

class DisplayOverlay {
public:
    DisplayOverlay() = default;
    ~DisplayOverlay();
    DisplayOverlay(const DisplayOverlay&) = delete;
    DisplayOverlay& operator=(const DisplayOverlay&) = delete;

    // Replaces the texture's pixels (recreating it when the size changed).
    bool upload(const BitmapData& frame);
    // Blends the texture over the whole viewport of width x height pixels.
    void draw(int width, int height);
    bool ready() const { return texture_ != 0; }
    // Whether the texture still holds the last upload: not after a context
    // the browser lost and restored, which took the GL objects with it.
    bool holdsPicture() const;

private:
    bool init();

    unsigned program_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
    int texWidth_ = 0, texHeight_ = 0;
    bool failed_ = false;
};

}  // namespace runtime
