#include "runtime/audio/Sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Mp3Decoder.h"

namespace runtime {
namespace {

// Rates real audio uses. Below the lower bound a short record would turn
// into a huge one at the mixer's rate (one sample at 1 Hz is 44,100 frames).
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

// SDL's audio stream converts channel count and rate with its band-limited
// resampler. The sound goes through in pieces and the converted frames are
// taken out after each, so that neither the stream nor the result ever holds
// more than the converted length (at most Mixer::RATE / kMinRate times the
// input's frames) plus one piece.
std::vector<float> resampleToMixer(const float* samples, size_t frames, int channels, int rate) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, Mixer::RATE);
    if (!stream) throw Error(std::string("Cannot convert the sound: ") + SDL_GetError());
    const size_t wanted =
        static_cast<size_t>(std::llround(static_cast<double>(frames) * Mixer::RATE / static_cast<double>(rate)));
    std::vector<float> out;
    out.reserve(wanted * 2);
    // Moves what the stream has converted into `out`, never past `wanted`.
    const auto take = [&]() {
        for (;;) {
            const int available = SDL_AudioStreamAvailable(stream);
            const size_t room = wanted * 2 - out.size();
            const size_t n = std::min(room, static_cast<size_t>(std::max(available, 0)) / (2 * sizeof(float)) * 2);
            if (n == 0) return true;
            const size_t at = out.size();
            out.resize(at + n);
            const int got = SDL_AudioStreamGet(stream, out.data() + at, static_cast<int>(n * sizeof(float)));
            out.resize(at + static_cast<size_t>(std::max(got, 0)) / sizeof(float));
            if (got <= 0) return got == 0;
        }
    };
    const auto full = [&]() { return out.size() == wanted * 2; };
    constexpr size_t kPiece = size_t{1} << 18;  // bytes of input per call
    const size_t bytes = frames * channels * sizeof(float);
    bool ok = true;
    for (size_t at = 0; at < bytes && ok && !full(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes - at);
        ok = SDL_AudioStreamPut(stream, reinterpret_cast<const uint8_t*>(samples) + at, static_cast<int>(n)) == 0 &&
             take();
    }
    // SDL's resampler keeps back the last few hundred frames even on flush:
    // feed silence after the sound; what it gives beyond the true length is
    // not taken.
    const std::vector<float> pad(4096 * static_cast<size_t>(channels), 0.0f);
    ok = ok && (full() || (SDL_AudioStreamPut(stream, pad.data(), static_cast<int>(pad.size() * sizeof(float))) == 0 &&
                           SDL_AudioStreamFlush(stream) == 0 && take()));
    const std::string error = ok ? "" : SDL_GetError();
    SDL_FreeAudioStream(stream);
    if (!ok) throw Error("Cannot convert the sound: " + error);
    return out;  // the caller pads a shortfall
}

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

std::shared_ptr<Sound> Sound::fromMP3Later(std::vector<uint8_t> bytes, std::string name) {
    std::promise<Converted> converted;
    std::shared_future<Converted> result = converted.get_future().share();
    auto promise = std::make_shared<std::promise<Converted>>(std::move(converted));
    WorkerPool::runInBackground([promise = std::move(promise), bytes = std::move(bytes)]() {
        Converted done;
        try {
            Mp3Decoder::Pcm pcm = Mp3Decoder::decode(bytes.data(), bytes.size());
            if (pcm.channels != 1 && pcm.channels != 2) {
                throw Error("Sound data has " + std::to_string(pcm.channels) + " channels; MP3 holds one or two");
            }
            const int rate = static_cast<int>(pcm.rate);
            const size_t frames = pcm.samples.size() / static_cast<size_t>(pcm.channels);
            const uint64_t wanted = rate == Mixer::RATE ? frames : mixerFrames(frames, rate);
            done = convert(std::move(pcm.samples), pcm.channels, rate, wanted);
        } catch (const std::exception& e) {
            done.samples.clear();
            done.error = e.what();
        }
        promise->set_value(std::move(done));
    });
    auto sound = std::shared_ptr<Sound>(new Sound(UNKNOWN_FRAMES, std::move(result)));
    sound->name_ = std::move(name);
    return sound;
}

std::shared_ptr<Sound> Sound::fromMP3(const uint8_t* bytes, size_t size, uint64_t maxFrames) {
    Mp3Decoder::Pcm pcm = Mp3Decoder::decode(bytes, size, maxFrames);
    if (pcm.channels != 1 && pcm.channels != 2) {
        throw Error("Sound data has " + std::to_string(pcm.channels) + " channels; MP3 holds one or two");
    }
    return fromInterleaved(std::move(pcm.samples), pcm.channels, static_cast<int>(pcm.rate));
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
