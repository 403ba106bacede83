#pragma once
// One level on the title screen: its number, three star frames with their
// filled stars, and the chains of a locked level. It shows the level's saved
// status, reveals newly earned stars one by one, bursts its chains when the
// level is unlocked, and grows while it is the suggested next level.

#include <cstdint>
#include <functional>
#include <memory>

#include "gulpo/assets/GameAssets.h"
#include "kivo/display/KivoObjectContainer.h"
#include "runtime/Event.h"

namespace gulpo {

class LevelButton : public kivo::KivoObjectContainer, public std::enable_shared_from_this<LevelButton> {
public:
    static constexpr uint32_t LockedTint = 0xAA99AA;
    static constexpr double HighlightScale = 1.1;
    // A press answers at once: an open button dips this much before its
    // level starts; a locked one shakes its chains and knocks softly.
    static constexpr double PressedScale = 0.9;
    static constexpr double PressTime = 0.15;
    static constexpr double ShakeAngle = 12;
    static constexpr double ShakeTime = 0.4;

    // State starts from the level's saved status.
    LevelButton(int32_t level, bool highlighted, LevelButtonParts parts);

    kivo::KivoObjectPtr ButtonAssembly;
    int32_t Level = 0;
    int32_t State = 0;
    bool Highlighted = false;

    // Shows the pieces that State calls for.
    void updateState();
    // Reveals the stars just earned, then calls onDone.
    void setStars(int32_t stars, std::function<void()> onDone);
    void unlock();
    void setHighlight(bool highlight);
    // A press: starts the level unless it is locked.
    void onTouched();

    const LevelButtonParts& parts() const { return Parts; }

private:
    void revealNext(std::shared_ptr<std::vector<int>> stars, std::function<void()> onDone);
    void shakeLock();
    void pressAndStart();

    LevelButtonParts Parts;
    runtime::EventListenerPtr PressListener;
};

using LevelButtonPtr = std::shared_ptr<LevelButton>;

}  // namespace gulpo
