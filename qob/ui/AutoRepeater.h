#pragma once
// Repeats an action while something is held: first after a delay, then at
// a steady rate, on the runtime's clock. Leaving the held thing pauses the
// series without ending the hold, so coming back resumes it at the rate
// from the moment of return. Shared by the button's repeat events and the
// scroll bar's track paging.

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/EventDispatcher.h"
#include "runtime/Timer.h"

namespace qob {

class AutoRepeater {
public:
    explicit AutoRepeater(std::function<void()> onRepeat);
    ~AutoRepeater();

    // A new hold: the first repeat comes `firstDelayMs` from now, the next
    // ones every `rateMs`.
    void begin(int32_t firstDelayMs, int32_t rateMs);
    // The hold is over: no more repeats until the next begin().
    void end();
    // Stops the clock but keeps the hold (the pointer left while held).
    void pause();
    // Restarts the clock if a hold is still on.
    void resume();

    bool holding() const { return holding_; }
    // Holding and not paused.
    bool ticking() const { return timer_ && timer_->running(); }

private:
    void onTick();

    std::function<void()> onRepeat_;
    // Made on the first hold: most owners (plain buttons) never repeat.
    std::unique_ptr<runtime::Timer> timer_;
    runtime::EventListenerPtr tick_;
    int32_t rateMs_ = 0;
    bool holding_ = false;
};

}  // namespace qob
