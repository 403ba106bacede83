#pragma once
// How finely display content is rasterised: the antialiasing of edges.

#include <string>

namespace runtime {

enum class StageQuality { LOW, MEDIUM, HIGH, BEST };

// "low", "medium", "high", "best" (any case; 8x8, 16x16 suffixes are read as
// "best"); anything else gives HIGH.
StageQuality parseStageQuality(const std::string& text);

// What a render pass asks of every node it draws.
struct RenderOptions {
    bool smoothing = true;  // false forces nearest-neighbour bitmap sampling
    StageQuality quality = StageQuality::HIGH;
};

}  // namespace runtime
