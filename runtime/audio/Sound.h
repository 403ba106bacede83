#pragma once
// A sound ready to play: held as stereo float samples at the mixer's rate.
// Made from MP3 bytes or from raw float PCM.
//
// fromMP3 decodes (and checks) when the sound is made; bringing samples of
// another rate to the mixer's rate, the slow part, runs on a worker thread
// (WorkerPool), so that reading a library of many sounds does not wait for
// it. The length is then known at once; samples() and play() wait for the
// conversion if it has not finished yet. fromMP3Later leaves the decoding
// to the worker as well: the sound is made at once, and its length,
// samples and play() wait for the work.

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

class SoundChannel;

class Sound : public std::enable_shared_from_this<Sound> {
public:
    // Raises runtime::Error for bytes that are not MP3 or end inside a frame.
    // Raises RangeError, having decoded no further, when the sound would be
    // longer than `maxFrames` frames at the mixer's rate.
    static std::shared_ptr<Sound> fromMP3(const uint8_t* bytes, size_t size, uint64_t maxFrames = UINT64_MAX);
    static std::shared_ptr<Sound> fromMP3(const std::vector<uint8_t>& bytes) {
        return fromMP3(bytes.data(), bytes.size());
    }
    // Decodes on a worker. Bytes that are not MP3, or end inside a frame,
    // give a silent sound of length 0 and one log line naming `name` and
    // saying why, when the sound is first used.
    static std::shared_ptr<Sound> fromMP3Later(std::vector<uint8_t> bytes, std::string name = "");
    // `frames` frames of 1 (mono) or 2 (stereo, left/right interleaved)
    // samples at `sampleRate`. Raises ArgumentError for a rate outside 8000
    // to 192000 Hz, the range real audio uses.
    static std::shared_ptr<Sound> fromPCM(const float* samples, size_t frames, bool stereo, double sampleRate);
    // The same from bytes holding host-order 32-bit floats; a trailing
    // partial frame is ignored.
    static std::shared_ptr<Sound> fromPCMBytes(const uint8_t* bytes, size_t size, bool stereo, double sampleRate);

    // Length in milliseconds.
    double length() const;
    uint64_t frames() const;
    // Interleaved stereo at Mixer::RATE, frames() long; waits for the
    // conversion. Should it fail (the converter could not start), the sound
    // is silent and the first call logs why.
    const std::vector<float>& samples() const;

    // Plays once from the start. None when no voice is free.
    std::shared_ptr<SoundChannel> play(double volume = 1.0, double pan = 0.0);

private:
    struct Converted {
        std::vector<float> samples;
        std::string error;  // empty when the conversion worked
    };
    static constexpr uint64_t UNKNOWN_FRAMES = ~0ull;  // until the samples are there
    Sound(uint64_t frames, std::shared_future<Converted> samples) : frames_(frames), samples_(std::move(samples)) {}
    static std::shared_ptr<Sound> fromInterleaved(std::vector<float> samples, int channels, int rate);
    // Stereo at the mixer's rate, exactly as many frames as the input gives.
    static Converted convert(std::vector<float> samples, int channels, int rate, uint64_t wanted);

    uint64_t frames_;
    std::string name_;  // for the log line of a sound that does not decode
    std::shared_future<Converted> samples_;
    mutable std::once_flag errorLogged_;
};

using SoundPtr = std::shared_ptr<Sound>;

}  // namespace runtime
