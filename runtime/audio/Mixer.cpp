/*
 * Sums the playing voices into a stereo buffer, then applies the global gains and the limiter. A
 * slot goes from FREE to PLAYING in start(), to FINISHED when mix() reaches its end, and back to
 * FREE through takeFinished() or stop(). One mutex guards the slots, since the main thread may
 * start and stop voices while the audio thread is mixing.
 */
#include "runtime/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/audio/GlobalSound.h"

namespace runtime {

Mixer::Mixer() = default;

void Mixer::panGains(double volume, double pan, float& left, float& right) {
    // Tested first because clamp lets NaN through. With volume 0.8 and pan 0.5, left becomes 0.4
    // and right stays 0.8.
    if (std::isnan(volume)) volume = 0;
    volume = std::clamp(volume, 0.0, MAX_VOLUME);
    if (!std::isfinite(pan)) pan = 0;
    pan = std::clamp(pan, -1.0, 1.0);
    left = static_cast<float>(volume * (pan > 0 ? 1.0 - pan : 1.0));
    right = static_cast<float>(volume * (pan < 0 ? 1.0 + pan : 1.0));
}

std::optional<Mixer::Voice> Mixer::start(const float* samples, uint64_t frames, double volume, double pan) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < MAX_VOICES; ++i) {
        Slot& s = slots_[i];
        if (s.state != State::FREE) continue;
        s.samples = samples;
        s.frames = frames;
        s.position = 0;
        panGains(volume, pan, s.left, s.right);
        // Makes Voice values from the slot's earlier playbacks stop matching in find().
        ++s.generation;
        s.state = State::PLAYING;
        return Voice{i, s.generation};
    }
    return std::nullopt;
}

// The caller must hold mutex_. A FINISHED voice is still found, so position() gives its full
// length until the slot is freed.
const Mixer::Slot* Mixer::find(Voice voice) const {
    if (voice.slot < 0 || voice.slot >= MAX_VOICES) return nullptr;
    const Slot& s = slots_[voice.slot];
    return s.generation == voice.generation && s.state != State::FREE ? &s : nullptr;
}

void Mixer::stop(Voice voice) {
    std::lock_guard lock(mutex_);
    if (!find(voice)) return;
    Slot& slot = slots_[voice.slot];
    slot.state = State::FREE;
    slot.samples = nullptr;
}

uint64_t Mixer::position(Voice voice) const {
    std::lock_guard lock(mutex_);
    const Slot* s = find(voice);
    return s ? s->position : 0;
}

int Mixer::takeFinished(Voice* out, int capacity) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (int i = 0; i < MAX_VOICES && n < capacity; ++i) {
        Slot& s = slots_[i];
        if (s.state != State::FINISHED) continue;
        out[n++] = Voice{i, s.generation};
        s.state = State::FREE;
        s.samples = nullptr;
    }
    return n;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.state == State::PLAYING; }));
}

void Mixer::mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    std::lock_guard lock(mutex_);
    for (Slot& s : slots_) {
        if (s.state != State::PLAYING) continue;
        // A 1500-frame sound mixed in blocks of 1024 gives 1024, then 476 frames; the rest of that
        // block gets nothing from this voice. An empty sound finishes in its first mix.
        const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(frames), s.frames - s.position);
        const float* in = s.samples + 2 * s.position;
        const float gl = s.left;
        const float gr = s.right;
        for (uint64_t i = 0; i < n; ++i) {
            out[2 * i] += in[2 * i] * gl;
            out[2 * i + 1] += in[2 * i + 1] * gr;
        }
        s.position += n;
        if (s.position >= s.frames) s.state = State::FINISHED;
    }
    const SoundTransform global = GlobalSound::current();
    float gl = 1, gr = 1;
    panGains(global.volume, global.pan, gl, gr);
    if (gl != 1.0f || gr != 1.0f) {
        for (int i = 0; i < frames; ++i) {
            out[2 * i] *= gl;
            out[2 * i + 1] *= gr;
        }
    }
    // Runs for silent blocks too, as the limiter's envelope and gain carry over between blocks and
    // recover as samples pass through.
    limiter_.process(out, frames);
}

}  // namespace runtime
