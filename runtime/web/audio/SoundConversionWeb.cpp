// Making sounds in the browser. Samples of another rate are brought to the
// mixer's rate by linear interpolation. MP3 is decoded by the browser's own
// decoder (decodeAudioData), which answers later: the sound's length is
// read from the stream's frame headers at once, the sound starts silent,
// and the decoded samples are written into it when they arrive (a moment
// after the library loads, long before a child's first touch).
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <unordered_map>

#include "runtime/DebugOutput.h"
#include "runtime/Error.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Mp3Frames.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundConversion.h"

namespace runtime {
namespace {

// Sounds waiting for the browser's decoder, by request number.
std::unordered_map<int, std::weak_ptr<Sound>>& waiting() {
    static std::unordered_map<int, std::weak_ptr<Sound>> sounds;
    return sounds;
}

EM_JS(void, gulpoDecodeMp3, (int id, const uint8_t* bytes, int size, int rate, int frames), {
    var copy = HEAPU8.slice(bytes, bytes + size).buffer;
    var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    if (!Offline) {
        _gulpoSoundDecoded(id, 0, 0);
        return;
    }
    var context = new Offline(2, 1, rate);
    context.decodeAudioData(copy).then(
        function(buffer) {
            var target = _gulpoSoundDecoded(id, buffer.length, 1);
            if (!target) return;
            var left = buffer.getChannelData(0);
            var right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
            var n = Math.min(frames, buffer.length);
            var out = HEAPF32.subarray(target >> 2, (target >> 2) + 2 * n);
            for (var i = 0; i < n; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
        },
        function(error) { _gulpoSoundDecoded(id, -1, 0); });
});

}  // namespace

std::vector<float> resampleToMixer(const float* samples, size_t frames, int channels, int rate) {
    const double step = static_cast<double>(rate) / Mixer::RATE;
    const auto outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) / step));
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames && frames > 0; ++i) {
        const double at = static_cast<double>(i) * step;
        const size_t a = std::min(static_cast<size_t>(at), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const auto t = static_cast<float>(at - static_cast<double>(a));
        for (int c = 0; c < 2; ++c) {
            const int from = channels == 2 ? c : 0;
            const float x = samples[a * channels + from], y = samples[b * channels + from];
            out[2 * i + c] = x + (y - x) * t;
        }
    }
    return out;
}

std::shared_ptr<Sound> Sound::fromMP3(const uint8_t* bytes, size_t size, uint64_t maxFrames) {
    const Mp3Frames::Summary stream = Mp3Frames::scan(bytes, size);
    const auto frames = static_cast<uint64_t>(
        std::llround(static_cast<double>(stream.samples) * Mixer::RATE / static_cast<double>(stream.rate)));
    if (frames > maxFrames) {
        throw RangeError("Sound of " + std::to_string(frames) + " frames is longer than the " +
                         std::to_string(maxFrames) + " allowed");
    }
    std::promise<Converted> silent;
    Converted ready;
    ready.samples.assign(frames * 2, 0.0f);
    silent.set_value(std::move(ready));
    auto sound = std::shared_ptr<Sound>(new Sound(frames, silent.get_future().share()));
    static int nextId = 0;
    const int id = ++nextId;
    waiting()[id] = sound;
    gulpoDecodeMp3(id, bytes, static_cast<int>(size), Mixer::RATE, static_cast<int>(frames));
    return sound;
}

// The frame headers are read at once here too (the browser decodes later
// anyway); bytes that are not MP3 give a silent sound that says why when used.
std::shared_ptr<Sound> Sound::fromMP3Later(std::vector<uint8_t> bytes, std::string name) {
    std::shared_ptr<Sound> sound;
    try {
        sound = fromMP3(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        std::promise<Converted> failed;
        Converted none;
        none.error = e.what();
        failed.set_value(std::move(none));
        sound = std::shared_ptr<Sound>(new Sound(0, failed.get_future().share()));
    }
    sound->name_ = std::move(name);
    return sound;
}

}  // namespace runtime

// The browser's decoder answered: `decoded` frames (at the mixer's rate),
// or -1 when it could not decode them. Gives where the samples go, or none
// when the sound is gone.
extern "C" EMSCRIPTEN_KEEPALIVE float* gulpoSoundDecoded(int id, int decoded, int ok) {
    using namespace runtime;
    auto it = waiting().find(id);
    if (it == waiting().end()) return nullptr;
    std::shared_ptr<Sound> sound = it->second.lock();
    waiting().erase(it);
    if (!sound) return nullptr;
    if (!ok) {
        DebugOutput::write("Sound could not be decoded by the browser and stays silent" +
                           std::string(decoded < 0 ? "" : ": this browser has no audio decoding"));
        return nullptr;
    }
    // The sound's samples were made for this: same length, never reallocated.
    return const_cast<float*>(sound->samples().data());
}
