/*
 * Reports playback progress in milliseconds, converted from mixer frames. While the channel plays,
 * the position is read live from the mixer; stopping or completing freezes it in endPosition_.
 */
#include "runtime/audio/SoundChannel.h"

#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Sound.h"

namespace runtime {

SoundChannel::SoundChannel(std::shared_ptr<Sound> sound, Mixer::Voice voice, double volume, double pan)
    : sound_(std::move(sound)), voice_(voice), volume_(volume), pan_(pan) {}

double SoundChannel::position() const {
    const uint64_t frames = state_ == State::PLAYING ? AudioOutput::get().mixer().position(voice_) : endPosition_;
    return static_cast<double>(frames) * 1000.0 / Mixer::RATE;
}

void SoundChannel::stop() {
    if (state_ != State::PLAYING) return;
    // Read before the state changes, because from then on position() answers from endPosition_.
    endPosition_ = AudioOutput::get().mixer().position(voice_);
    state_ = State::STOPPED;
    AudioOutput::get().forget(this);
}

void SoundChannel::markComplete() {
    state_ = State::COMPLETE;
    endPosition_ = sound_->frames();
}

}  // namespace runtime
