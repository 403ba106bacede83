#include "runtime/audio/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/SoundConversion.h"

namespace runtime {
namespace {

// Rates real audio uses. Below the lower bound a short record would turn
// into a huge one at the mixer's rate (one sample at 1 Hz is 44,100 frames).
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

uint64_t mixerFrames(size_t frames, int rate) {
    return static_cast<uint64_t>(std::llround(static_cast<double>(frames) * Mixer::RATE / static_cast<double>(rate)));
}

}  // namespace

Sound::Converted Sound::convert(std::vector<float> samples, int channels, int rate, uint64_t wanted) {
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    Converted done;
    if (rate == Mixer::RATE || frames == 0) {
        if (channels == 2) {
            done.samples = std::move(samples);
        } else {
            done.samples.resize(frames * 2);
            for (size_t i = 0; i < frames; ++i) done.samples[2 * i] = done.samples[2 * i + 1] = samples[i];
        }
        return done;
    }
    try {
        done.samples = resampleToMixer(samples.data(), frames, channels, rate);
    } catch (const std::exception& e) {
        done.samples.clear();
        done.error = e.what();
    }
    // Exactly the announced length: the converter may hand out a frame
    // less than the rounded length, or nothing at all after a failure.
    done.samples.resize(wanted * 2, 0.0f);
    return done;
}

std::shared_ptr<Sound> Sound::fromInterleaved(std::vector<float> samples, int channels, int rate) {
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::promise<Converted> converted;
    if (rate == Mixer::RATE || frames == 0) {
        converted.set_value(convert(std::move(samples), channels, rate, frames));
        return std::shared_ptr<Sound>(new Sound(frames, converted.get_future().share()));
    }
    const uint64_t wanted = mixerFrames(frames, rate);
    std::shared_future<Converted> result = converted.get_future().share();
    // The job owns the promise and the input, so a sound dropped before its
    // conversion ends leaves nothing behind that the worker still writes to.
    auto promise = std::make_shared<std::promise<Converted>>(std::move(converted));
    WorkerPool::runInBackground(
        [promise = std::move(promise), samples = std::move(samples), channels, rate, wanted]() mutable {
            promise->set_value(convert(std::move(samples), channels, rate, wanted));
        });
    return std::shared_ptr<Sound>(new Sound(wanted, std::move(result)));
}

std::shared_ptr<Sound> Sound::fromPCM(const float* samples, size_t frames, bool stereo, double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate < kMinRate || sampleRate > kMaxRate) {
        throw ArgumentError("Sound sample rate must be between " + std::to_string(kMinRate) + " and " +
                            std::to_string(kMaxRate) + " Hz");
    }
    const size_t count = frames * (stereo ? 2 : 1);
    // No samples may come as a null pointer, which the copy must not see.
    std::vector<float> copy = count ? std::vector<float>(samples, samples + count) : std::vector<float>();
    return fromInterleaved(std::move(copy), stereo ? 2 : 1, static_cast<int>(std::lround(sampleRate)));
}

std::shared_ptr<Sound> Sound::fromPCMBytes(const uint8_t* bytes, size_t size, bool stereo, double sampleRate) {
    const size_t channels = stereo ? 2 : 1;
    const size_t frames = size / (sizeof(float) * channels);
    std::vector<float> samples(frames * channels);
    if (!samples.empty()) std::memcpy(samples.data(), bytes, samples.size() * sizeof(float));
    return fromPCM(samples.data(), frames, stereo, sampleRate);
}

double Sound::length() const { return static_cast<double>(frames()) * 1000.0 / Mixer::RATE; }

uint64_t Sound::frames() const { return frames_ != UNKNOWN_FRAMES ? frames_ : samples().size() / 2; }

const std::vector<float>& Sound::samples() const {
    const Converted& converted = samples_.get();
    if (!converted.error.empty()) {
        std::call_once(errorLogged_, [&] {
            if (frames_ != UNKNOWN_FRAMES) {
                DebugOutput::write("Sound could not be converted and stays silent: " + converted.error);
            } else {
                const std::string named = name_.empty() ? "Sound" : "Sound " + name_;
                DebugOutput::write(named + " could not be decoded and stays silent: " + converted.error);
            }
        });
    }
    return converted.samples;
}

std::shared_ptr<SoundChannel> Sound::play(double volume, double pan) {
    return AudioOutput::get().play(shared_from_this(), volume, pan);
}

}  // namespace runtime
