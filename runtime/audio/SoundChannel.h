#pragma once
// One playback of a sound. Sends SOUND_COMPLETE on the main thread, between
// frames, when the sound has played to its end; stop() ends it without one.

#include <cstdint>
#include <memory>

#include "runtime/EventDispatcher.h"
#include "runtime/audio/Mixer.h"

namespace runtime {

class Sound;

class SoundChannel : public EventDispatcher {
public:
    static constexpr const char* SOUND_COMPLETE = "soundComplete";

    // Milliseconds from the start of the sound.
    double position() const;
    void stop();
    bool playing() const { return state_ == State::PLAYING; }
    const std::shared_ptr<Sound>& sound() const { return sound_; }
    double volume() const { return volume_; }
    double pan() const { return pan_; }

    // Made by AudioOutput::play.
    SoundChannel(std::shared_ptr<Sound> sound, Mixer::Voice voice, double volume, double pan);

private:
    friend class AudioOutput;
    enum class State { PLAYING, STOPPED, COMPLETE };
    // The voice reached its end: from now on the position is the length.
    void markComplete();

    std::shared_ptr<Sound> sound_;
    Mixer::Voice voice_;
    double volume_;
    double pan_;
    State state_ = State::PLAYING;
    uint64_t endPosition_ = 0;  // frames, once no longer playing
};

using SoundChannelPtr = std::shared_ptr<SoundChannel>;

}  // namespace runtime
