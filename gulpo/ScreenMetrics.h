#pragma once
// The logical screen every part of the game lays itself out in: always 768
// high, as wide as the window's shape allows. The game's start-up and each
// window resize set it; the screens and the play field read it.

#include <cstdint>

namespace gulpo {

struct ScreenMetrics {
    static int32_t LogicalScreenHeight;
    static int32_t LogicalScreenWidth;
};

}  // namespace gulpo
