#pragma once
// A container whose children are the frames of an animated image: one frame
// is shown at a time, and frames can be reached by name.

#include <map>
#include <optional>
#include <string>

#include "runtime/display/Sprite.h"

namespace qob {

class AnimatedSprite : public runtime::Sprite {
public:
    runtime::DisplayObject* CurrentFrame = nullptr;
    int32_t CurrentFrameIndex = -1;
    // Frame name to child index.
    std::map<std::string, int32_t> Keyframes;

    // Hidden, added as the next child; the first frame becomes current and shown.
    void addFrame(const runtime::DisplayObjectPtr& frame,
                  const std::optional<std::string>& keyframeName = std::nullopt);
    // Unknown names and the current frame's name change nothing.
    void goToFrame(const std::string& frameName);
};

}  // namespace qob
