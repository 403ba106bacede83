#pragma once
// The float mixer: a fixed table of voices, each playing one sound's
// stereo samples once from the start with its own volume and pan. The sum
// takes the global volume and pan (GlobalSound) as it is at each mix, then
// goes through the soft limiter.
//
// Thread use: start/stop/position/takeFinished on the main thread, mix() on
// the audio thread (or on the main thread when playback follows the frames).
// A short lock guards the table; mix() allocates nothing.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "runtime/audio/SoftLimiter.h"

namespace runtime {

class Mixer {
public:
    static constexpr int RATE = 44100;
    static constexpr int MAX_VOICES = 64;

    // Names one playback; the generation tells a reused slot apart.
    struct Voice {
        int slot = -1;
        uint32_t generation = 0;
        bool operator==(const Voice&) const = default;
    };

    Mixer();

    // `samples` (interleaved stereo at RATE, `frames` long) must stay alive
    // until the voice finishes or is stopped. None when every voice is busy.
    std::optional<Voice> start(const float* samples, uint64_t frames, double volume, double pan);
    void stop(Voice voice);
    // Frames already mixed of this playback (its length once finished).
    uint64_t position(Voice voice) const;
    // Hands over the playbacks that reached their end since the last call and
    // frees their slots. Returns how many were written to `out`.
    int takeFinished(Voice* out, int capacity);
    int activeVoices() const;

    // Writes `frames` interleaved stereo frames.
    void mix(float* out, int frames);

    // Volumes above this amplify nothing more (x16, +24 dB): far beyond any
    // real use, and small enough that no mix of them overflows a float.
    static constexpr double MAX_VOLUME = 16;

    // The gains of a volume (0 .. MAX_VOLUME; anything else is clamped, not
    // a number is 0) and a pan (-1 left .. 1 right): the far side is turned
    // down, the near side stays at the volume.
    static void panGains(double volume, double pan, float& left, float& right);

private:
    enum class State : uint8_t { FREE, PLAYING, FINISHED };
    struct Slot {
        const float* samples = nullptr;
        uint64_t frames = 0;
        uint64_t position = 0;
        float left = 1;
        float right = 1;
        uint32_t generation = 0;
        State state = State::FREE;
    };
    const Slot* find(Voice voice) const;

    mutable std::mutex mutex_;
    std::array<Slot, MAX_VOICES> slots_;
    SoftLimiter limiter_{RATE};
};

}  // namespace runtime
