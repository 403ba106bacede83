#include "runtime/audio/SoftLimiter.h"

#include <algorithm>
#include <cmath>

namespace runtime {
namespace {

constexpr float kReleaseSeconds = 0.25f;
constexpr float kAttackSeconds = 0.002f;

}  // namespace

SoftLimiter::SoftLimiter(int sampleRate)
    : releaseFactor_(std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)))),
      attackStep_(1.0f - std::exp(-1.0f / (kAttackSeconds * static_cast<float>(sampleRate)))) {}

void SoftLimiter::reset() {
    envelope_ = 0;
    gain_ = 1;
}

// Identity up to the threshold, then a tanh curve that meets it with the same
// slope and approaches 1 without reaching it.
float SoftLimiter::softKnee(float x) const {
    const float a = std::fabs(x);
    if (a <= THRESHOLD) return x;
    const float room = 1.0f - THRESHOLD;
    const float shaped = THRESHOLD + room * std::tanh((a - THRESHOLD) / room);
    return std::copysign(shaped, x);
}

float SoftLimiter::sane(float x) {
    if (!std::isfinite(x)) return 0;
    return std::clamp(x, -INPUT_LIMIT, INPUT_LIMIT);
}

void SoftLimiter::process(float* stereo, int frames) {
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        left = sane(left);
        right = sane(right);
        const float peak = std::max(std::fabs(left), std::fabs(right));
        envelope_ = std::max(peak, envelope_ * releaseFactor_);
        const float target = envelope_ > THRESHOLD ? THRESHOLD / envelope_ : 1.0f;
        // Down smoothly over a couple of milliseconds; up as fast as the
        // envelope itself releases, which is already slow and smooth.
        gain_ = target < gain_ ? gain_ + (target - gain_) * attackStep_ : target;
        left = softKnee(left * gain_);
        right = softKnee(right * gain_);
    }
}

}  // namespace runtime
