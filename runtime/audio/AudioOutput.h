#pragma once
// The sound output: the SDL2 audio device (float32 stereo at Mixer::RATE)
// fed by the mixer on SDL's audio thread, and the hand-over of completions
// to the main thread at the start of each frame.
//
// Under --virtual-time, or when no audio device opens, playback follows the
// frames instead: each frame mixes exactly one frame's worth of samples on
// the main thread (and throws them away), so positions advance with the
// clock and completions arrive when each sound's length has passed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/Mixer.h"

namespace runtime {

class Sound;
class SoundChannel;

class AudioOutput {
public:
    static AudioOutput& get();
    ~AudioOutput();

    // Starts the output on first use. None when every voice is busy.
    std::shared_ptr<SoundChannel> play(std::shared_ptr<Sound> sound, double volume, double pan);
    Mixer& mixer() { return mixer_; }

    // Opens the audio device, once; without one, playback follows the frames
    // silently and the log says why, once. play() starts it when not yet started.
    void start();
    // Makes playback follow the frames even if a device could open (what
    // --virtual-time does). Only before the first sound plays.
    void followFrames();
    bool followsFrames() const { return followsFrames_; }
    bool deviceOpen() const { return device_ != 0; }
    // "SDL audio driver pulseaudio, 44100 Hz stereo float" or why there is none.
    std::string description() const;

    // Mixes `frames` frames on the calling thread (frame-following mode).
    void advance(uint64_t frames);
    // Sends SOUND_COMPLETE for every playback that reached its end.
    void deliverCompletions();

private:
    friend class SoundChannel;
    AudioOutput();
    // The platform's device (AudioDevice.cpp, or the web backend's Web Audio).
    bool openDevice();
    bool deviceRunning() const;
    void onFrameStart();
    void forget(SoundChannel* channel);
    static void callback(void* self, uint8_t* stream, int length);

    Mixer mixer_;
    bool started_ = false;
    bool followsFrames_ = false;
    uint32_t device_ = 0;
    std::string deviceNote_;
    double sampleRemainder_ = 0;
    // Playing channels, so completions reach them even when their owner let go.
    std::vector<std::shared_ptr<SoundChannel>> playing_;
    std::array<Mixer::Voice, Mixer::MAX_VOICES> finished_{};
    std::array<std::shared_ptr<SoundChannel>, Mixer::MAX_VOICES> completing_{};
    static constexpr int SCRATCH_FRAMES = 1024;
    std::array<float, 2 * SCRATCH_FRAMES> scratch_{};
};

}  // namespace runtime
