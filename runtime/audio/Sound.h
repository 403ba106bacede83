#pragma once
// A sound ready to play: decoded once when it is made, held as stereo float
// samples at the mixer's rate. Made from MP3 bytes or from raw float PCM.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace runtime {

class SoundChannel;

class Sound : public std::enable_shared_from_this<Sound> {
public:
    // Raises runtime::Error for bytes that are not MP3 or end inside a frame.
    static std::shared_ptr<Sound> fromMP3(const uint8_t* bytes, size_t size);
    static std::shared_ptr<Sound> fromMP3(const std::vector<uint8_t>& bytes) {
        return fromMP3(bytes.data(), bytes.size());
    }
    // `frames` frames of 1 (mono) or 2 (stereo, left/right interleaved)
    // samples at `sampleRate`. Raises ArgumentError for a rate that is not
    // positive or too high to resample.
    static std::shared_ptr<Sound> fromPCM(const float* samples, size_t frames, bool stereo, double sampleRate);
    // The same from bytes holding host-order 32-bit floats; a trailing
    // partial frame is ignored.
    static std::shared_ptr<Sound> fromPCMBytes(const uint8_t* bytes, size_t size, bool stereo, double sampleRate);

    // Length in milliseconds.
    double length() const;
    uint64_t frames() const { return samples_.size() / 2; }
    // Interleaved stereo at Mixer::RATE.
    const std::vector<float>& samples() const { return samples_; }

    // Plays once from the start. None when no voice is free.
    std::shared_ptr<SoundChannel> play(double volume = 1.0, double pan = 0.0);

private:
    explicit Sound(std::vector<float> stereo) : samples_(std::move(stereo)) {}
    static std::shared_ptr<Sound> fromInterleaved(const float* samples, size_t frames, int channels, int rate);

    std::vector<float> samples_;
};

using SoundPtr = std::shared_ptr<Sound>;

}  // namespace runtime
