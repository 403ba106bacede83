#pragma once
// The global mixer setting (volume and pan) that applies to every sound
// playing and to come. Safe to read from the audio thread.

#include <atomic>

namespace runtime {

struct SoundTransform {
    double volume = 1.0;  // 0 silent .. 1 full
    double pan = 0.0;     // -1 left .. 1 right
};

class GlobalSound {
public:
    static void install(const SoundTransform& transform);
    static SoundTransform current();
    // Set once at start-up: ambient sound mixes with other applications' audio
    // and honours the device's silent switch. Kept for the mixer to consult.
    static void setAmbientMode(bool ambient);
    static bool ambientMode();

private:
    static std::atomic<double> volume_;
    static std::atomic<double> pan_;
    static std::atomic<bool> ambient_;
};

}  // namespace runtime
