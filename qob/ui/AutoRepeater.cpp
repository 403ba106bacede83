/*
 * Drives one timer through a hold: begin() starts it with the first delay, and onTick() changes
 * the delay to the rate at the first tick. pause() and end() both halt it, but only end() clears
 * `holding_`, which resume() checks.
 */
#include "qob/ui/AutoRepeater.h"

#include <utility>

namespace qob {

AutoRepeater::AutoRepeater(std::function<void()> onRepeat) : onRepeat_(std::move(onRepeat)) {}

AutoRepeater::~AutoRepeater() = default;

void AutoRepeater::begin(int32_t firstDelayMs, int32_t rateMs) {
    if (!timer_) {
        timer_ = std::make_unique<runtime::Timer>(firstDelayMs);
        tick_ = runtime::makeListener([this](runtime::Event&) { onTick(); });
        timer_->addEventListener(runtime::Timer::TIMER, tick_);
    }
    rateMs_ = rateMs;
    // onTick() relies on the count starting over with each hold.
    timer_->reset();
    timer_->setDelay(firstDelayMs);
    timer_->start();
    holding_ = true;
}

void AutoRepeater::end() {
    if (timer_) timer_->reset();
    holding_ = false;
}

void AutoRepeater::pause() {
    if (timer_) timer_->stop();
}

void AutoRepeater::resume() {
    if (holding_ && timer_) timer_->start();
}

void AutoRepeater::onTick() {
    // After the first repeat the rest come at the rate.
    if (timer_->currentCount() == 1) timer_->setDelay(rateMs_);
    if (onRepeat_) onRepeat_();
}

}  // namespace qob
