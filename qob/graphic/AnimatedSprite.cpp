/*
 * Shows one child at a time by switching visibility: addFrame appends a hidden child and records
 * its index under the keyframe name, and goToFrame hides the current child before it shows the
 * named one.
 */
#include "qob/graphic/AnimatedSprite.h"

namespace qob {

void AnimatedSprite::addFrame(const runtime::DisplayObjectPtr& frame, const std::optional<std::string>& keyframeName) {
    if (!frame) return;
    frame->setVisible(false);
    addChild(frame);
    int32_t index = numChildren() - 1;
    if (!CurrentFrame) {
        CurrentFrame = frame.get();
        CurrentFrameIndex = index;
        frame->setVisible(true);
    }
    if (keyframeName) Keyframes[*keyframeName] = index;
}

void AnimatedSprite::goToFrame(const std::string& frameName) {
    auto it = Keyframes.find(frameName);
    if (it == Keyframes.end() || it->second == CurrentFrameIndex) return;
    // Keyframes is public and holds plain indices, so an entry may point outside the present child
    // list.
    if (it->second < 0 || it->second >= numChildren()) return;
    if (CurrentFrame) CurrentFrame->setVisible(false);
    CurrentFrame = &getChildAt(it->second);
    CurrentFrameIndex = it->second;
    CurrentFrame->setVisible(true);
}

}  // namespace qob
