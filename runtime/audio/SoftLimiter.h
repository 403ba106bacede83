#pragma once
// Keeps a stereo mix inside [-1, 1] without hard clipping. A peak-hold
// envelope lowers the gain as soon as the mix passes the threshold and lets
// it recover slowly, so loud passages are turned down as a whole rather than
// flattened and the gain never jumps (no pumping clicks). A soft knee above
// the threshold catches the few samples of a sudden attack. Below the
// threshold, with the gain recovered, samples pass through unchanged.

namespace runtime {

class SoftLimiter {
public:
    static constexpr float THRESHOLD = 0.9f;
    // Larger input is taken as this (no real mix gets there), and samples
    // that are not numbers or infinite as silence, so that no bad sample can
    // reach the output or hold the envelope up.
    static constexpr float INPUT_LIMIT = 64.0f;

    explicit SoftLimiter(int sampleRate = 44100);
    // In place, `frames` interleaved left/right pairs.
    void process(float* stereo, int frames);
    float gain() const { return gain_; }
    void reset();

private:
    float softKnee(float x) const;
    static float sane(float x);

    float envelope_ = 0;
    float gain_ = 1;
    float releaseFactor_;  // envelope decay per sample
    float attackStep_;     // share of the distance to the target gain taken per sample
};

}  // namespace runtime
