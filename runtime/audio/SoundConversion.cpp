// The desktop's sound conversion: SDL's band-limited resampler, and MP3
// decoding with libmpg123.
#include "runtime/audio/SoundConversion.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <string>

#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Mp3Decoder.h"
#include "runtime/audio/Sound.h"

namespace runtime {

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

std::shared_ptr<Sound> Sound::fromMP3(const uint8_t* bytes, size_t size, uint64_t maxFrames) {
    Mp3Decoder::Pcm pcm = Mp3Decoder::decode(bytes, size, maxFrames);
    if (pcm.channels != 1 && pcm.channels != 2) {
        throw Error("Sound data has " + std::to_string(pcm.channels) + " channels; MP3 holds one or two");
    }
    return fromInterleaved(std::move(pcm.samples), pcm.channels, static_cast<int>(pcm.rate));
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
            const uint64_t wanted = rate == Mixer::RATE
                                        ? frames
                                        : static_cast<uint64_t>(std::llround(static_cast<double>(frames) * Mixer::RATE /
                                                                             static_cast<double>(rate)));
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

}  // namespace runtime
