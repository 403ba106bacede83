/*
 * Clears the window's framebuffer, reads it back as a bitmap and limits how far the device falls
 * behind. Clearing and pacing are recorded, while reading uses a call whose result is needed at
 * once. Pacing keeps one fence between frames, touched by paceGl and forgetGl.
 */
#include "runtime/gpu/GpuWindow.h"

#include <epoxy/gl.h>

#include <vector>

#include "runtime/gpu/GlContextState.h"
#include "runtime/gpu/GpuContext.h"
#include "runtime/gpu/GpuDevice.h"

namespace runtime {
namespace {

// The fence of the frame handed over last; the next frame waits for it.
// Where GL runs.
GLsync gPreviousFrame = nullptr;

struct Size {
    int width, height;
};
void clearGl(const Size& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, s.width, s.height);
    // Scissoring and the colour mask both restrict glClear, so leftovers from earlier drawing
    // would leave parts of the window uncleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    dropGlStateCache();
}

struct Read {
    int width, height;
    std::vector<uint8_t>* rgba;
};
void readGl(Read& r) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, r.rgba->data());
    dropGlStateCache();
}

// Fences the frame just submitted, then waits for the one before it: after frame 3 it waits for
// frame 2. The first frame has nothing to wait for.
void paceGl(const int&) {
    GLsync current = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (gPreviousFrame) {
        constexpr GLuint64 kSecond = 1000000000ull;
        // A lost device signals nothing: give up after a second rather than hang.
        glClientWaitSync(gPreviousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
        glDeleteSync(gPreviousFrame);
    }
    gPreviousFrame = current;
}

void forgetGl(const int&) {
    if (gPreviousFrame) glDeleteSync(gPreviousFrame);
    gPreviousFrame = nullptr;
}

}  // namespace

void GpuWindow::clear(int width, int height) { GpuDevice::record<&clearGl>(Size{width, height}); }

BitmapDataPtr GpuWindow::read(int width, int height) {
    if (!GpuContext::deviceAvailable() || width <= 0 || height <= 0) return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    Read r{width, height, &rgba};
    // Must finish before returning, since r and rgba live on this stack and are read right below.
    GpuDevice::call<&readGl>(r);
    auto bitmap = std::make_shared<BitmapData>(width, height, false, 0xFF000000u);
    uint32_t* out = bitmap->pixels();
    for (int y = 0; y < height; ++y) {
        // GL returns the bottom row first, so rows are flipped: with height 3, output row 0 comes
        // from row 2.
        const uint8_t* row = rgba.data() + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            // Packs R, G, B bytes into 0xAARRGGBB with alpha forced opaque: 0x10, 0x20, 0x30
            // become 0xFF102030.
            out[static_cast<size_t>(y) * width + x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    return bitmap;
}

void GpuWindow::frameSubmitted() {
    if (!GpuContext::deviceAvailable()) return;
    GpuDevice::record<&paceGl>(0);
}

void GpuWindow::forgetFrames() {
    if (!GpuContext::deviceAvailable()) {
        // Without a device no GL call can be made, so the handle is just dropped.
        gPreviousFrame = nullptr;
        return;
    }
    GpuDevice::record<&forgetGl>(0);
}

}  // namespace runtime
