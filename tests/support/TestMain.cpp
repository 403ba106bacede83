// main() of every test executable: headless video and audio unless the
// environment says otherwise, and the source folder for test data. The
// render thread ends before static destruction does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/NativeApp.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GULPO_SOURCE_DIR", GULPO_SOURCE_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    runtime::NativeApp::get().stopRenderThread();
    return result;
}
