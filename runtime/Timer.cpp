#include "runtime/Timer.h"

#include <algorithm>

#include "runtime/NativeApp.h"

namespace runtime {

Timer::Timer(int delayMs, int repeatCount) : delay_(std::max(1, delayMs)), repeatCount_(std::max(0, repeatCount)) {
    frameListener_ = makeListener([this](Event&) { onFrame(); });
}

Timer::~Timer() { stop(); }

void Timer::setDelay(int delayMs) {
    delay_ = std::max(1, delayMs);
    due_ = base_ + delay_;
}

void Timer::start() {
    if (running_) return;
    running_ = true;
    base_ = NativeApp::get().getTimer();
    due_ = base_ + delay_;
    NativeApp::get().addEventListener(NativeApp::ENTER_FRAME, frameListener_);
}

void Timer::stop() {
    if (!running_) return;
    running_ = false;
    NativeApp::get().removeEventListener(NativeApp::ENTER_FRAME, frameListener_);
}

void Timer::reset() {
    stop();
    count_ = 0;
}

void Timer::onFrame() {
    const int64_t now = NativeApp::get().getTimer();
    if (!running_ || now < due_) return;
    ++count_;
    // The next tick is due one delay after this one was due, so ticks keep
    // their grid however the frames fall; a listener may change the delay.
    base_ = due_;
    due_ = base_ + delay_;
    dispatchEvent(timerEvent_);
    if (!running_) return;
    // A long stall gives one late tick, not a burst of them.
    if (due_ <= now) {
        base_ = now;
        due_ = now + delay_;
    }
    if (repeatCount_ > 0 && count_ >= repeatCount_) stop();
}

}  // namespace runtime
