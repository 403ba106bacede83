// The desktop's sound conversion: SDL's band-limited resampler, and MP3
// decoding with libmpg123.
#include "runtime/audio/SoundConversion.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/Error.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Mp3Decoder.h"
#include "runtime/audio/Sound.h"

namespace runtime {

// SDL's audio stream converts channel count and rate with its band-limited
// resampler; the whole sound goes through once, at creation.
std::vector<float> resampleToMixer(const float* samples, size_t frames, int channels, int rate) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, Mixer::RATE);
    if (!stream) throw Error(std::string("Cannot convert the sound: ") + SDL_GetError());
    const size_t bytes = frames * channels * sizeof(float);
    // SDL takes at most INT_MAX bytes per call.
    constexpr size_t kChunk = size_t{1} << 24;
    bool ok = true;
    for (size_t at = 0; at < bytes && ok; at += kChunk) {
        const size_t n = std::min(kChunk, bytes - at);
        ok = SDL_AudioStreamPut(stream, reinterpret_cast<const uint8_t*>(samples) + at, static_cast<int>(n)) == 0;
    }
    // SDL's resampler keeps back the last few hundred frames even on flush:
    // feed silence after the sound and cut the result to its true length.
    const std::vector<float> pad(4096 * static_cast<size_t>(channels), 0.0f);
    ok = ok && SDL_AudioStreamPut(stream, pad.data(), static_cast<int>(pad.size() * sizeof(float))) == 0;
    ok = ok && SDL_AudioStreamFlush(stream) == 0;
    const size_t wanted =
        static_cast<size_t>(std::llround(static_cast<double>(frames) * Mixer::RATE / static_cast<double>(rate)));
    std::vector<float> out;
    out.reserve(static_cast<size_t>(static_cast<double>(frames) * Mixer::RATE / rate + 64) * 2);
    // The stream hands its converted data out in pieces; take until empty.
    while (ok) {
        const int available = SDL_AudioStreamAvailable(stream);
        if (available <= 0) break;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(available) / sizeof(float));
        const int got = SDL_AudioStreamGet(stream, out.data() + at, available);
        ok = got >= 0;
        out.resize(at + static_cast<size_t>(std::max(got, 0)) / sizeof(float));
        if (got == 0) break;
    }
    out.resize(std::min(out.size() / 2, wanted) * 2);  // the caller pads a shortfall
    const std::string error = ok ? "" : SDL_GetError();
    SDL_FreeAudioStream(stream);
    if (!ok) throw Error("Cannot convert the sound: " + error);
    return out;
}

std::shared_ptr<Sound> Sound::fromMP3(const uint8_t* bytes, size_t size) {
    Mp3Decoder::Pcm pcm = Mp3Decoder::decode(bytes, size);
    if (pcm.channels != 1 && pcm.channels != 2) {
        throw Error("Sound data has " + std::to_string(pcm.channels) + " channels; MP3 holds one or two");
    }
    return fromInterleaved(std::move(pcm.samples), pcm.channels, static_cast<int>(pcm.rate));
}

}  // namespace runtime
