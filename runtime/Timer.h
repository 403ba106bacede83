#pragma once
// A repeating timer on the runtime's millisecond clock (NativeApp::getTimer),
// checked once per frame event. It sends TIMER on every tick; the delay may
// be changed at any time and counts from the last tick (or the start). stop() keeps
// the tick count, reset() stops and sets it back to 0.

#include <cstdint>

#include "runtime/EventDispatcher.h"

namespace runtime {

class Timer : public EventDispatcher {
public:
    static constexpr const char* TIMER = "timer";

    // repeatCount 0 ticks without end.
    explicit Timer(int delayMs, int repeatCount = 0);
    ~Timer() override;

    int delay() const { return delay_; }
    void setDelay(int delayMs);
    int repeatCount() const { return repeatCount_; }
    int currentCount() const { return count_; }
    bool running() const { return running_; }

    void start();
    void stop();
    void reset();

private:
    void onFrame();

    int delay_;
    int repeatCount_;
    int count_ = 0;
    bool running_ = false;
    int64_t base_ = 0;  // when the last tick was due, or the start
    int64_t due_ = 0;
    EventListenerPtr frameListener_;
    Event timerEvent_{TIMER};
};

}  // namespace runtime
