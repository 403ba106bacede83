#pragma once
// The logical screen every part of the game lays itself out in: always 768
// high, as wide as the window's shape allows. The game's start-up sets it
// once (a later resize scales the whole stage instead); the screens read it
// here, and the play field is handed it when it is made.

#include <cstdint>

namespace gulpo {

// A logical screen's size in logical pixels.
struct LogicalScreen {
    int32_t Width = 1024;
    int32_t Height = 768;
};

struct ScreenMetrics {
    static int32_t LogicalScreenHeight;
    static int32_t LogicalScreenWidth;

    // The two as one value, for what is handed the screen it lives in.
    static LogicalScreen logicalScreen() { return {LogicalScreenWidth, LogicalScreenHeight}; }
};

}  // namespace gulpo
