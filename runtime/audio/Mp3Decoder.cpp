#include "runtime/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/Error.h"
#include "runtime/audio/Mixer.h"

namespace runtime {
namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

Handle openFeed() {
    static const int initResult = mpg123_init();  // a no-op on current libmpg123, required on old ones
    if (initResult != MPG123_OK) throw Error("Cannot start the MP3 decoder");
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) throw Error(std::string("Cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Look past any amount of padding or junk for the next frame, so that
    // what follows the last one never turns into an error.
    mpg123_param(h.get(), MPG123_RESYNC_LIMIT, -1, 0);
    // Accept every rate and channel count, always as 32-bit floats.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open_feed(h.get()) != MPG123_OK) throw Error("Cannot start the MP3 decoder");
    return h;
}

// What follows the last whole frame: the start of a frame header means the
// stream was cut inside that frame; anything else (a tag, padding) is
// ignored. Fewer than four bytes can only be checked for the sync bits.
bool startsWithFrameHeader(const uint8_t* bytes, size_t size) {
    if (size == 0 || bytes[0] != 0xFF) return false;
    if (size == 1) return true;
    if ((bytes[1] & 0xE0) != 0xE0) return false;
    if (size < 4) return true;
    const int version = (bytes[1] >> 3) & 3, layer = (bytes[1] >> 1) & 3;
    const int bitrate = bytes[2] >> 4, rate = (bytes[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

std::string describe(long rate, int channels) {
    return std::to_string(rate) + " Hz " + (channels == 1 ? "mono" : std::to_string(channels) + " channels");
}

}  // namespace

Mp3Decoder::Pcm Mp3Decoder::decode(const uint8_t* bytes, size_t size, uint64_t maxFrames) {
    if (size == 0) throw Error("Sound data is empty");
    Handle h = openFeed();
    if (mpg123_feed(h.get(), bytes, size) != MPG123_OK) throw Error("Sound data could not be read");

    Pcm pcm;
    int frames = 0;
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t audioBytes = 0;
        const int r = mpg123_decode_frame(h.get(), &frameNumber, &audio, &audioBytes);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            // One rate and channel count is applied to all samples: a stream
            // that changes them would play garbled and at the wrong length.
            if (frames > 0 && (rate != pcm.rate || channels != pcm.channels)) {
                throw Error("Sound data is MP3 that changes its format midway (" + describe(pcm.rate, pcm.channels) +
                            ", then " + describe(rate, channels) + ")");
            }
            pcm.rate = rate;
            pcm.channels = channels;
            continue;
        }
        if (r == MPG123_OK) {
            ++frames;
            const size_t count = audioBytes / sizeof(float);
            const size_t at = pcm.samples.size();
            if (pcm.channels > 0 && pcm.rate > 0) {
                const double mixerFrames = static_cast<double>((at + count) / static_cast<size_t>(pcm.channels)) *
                                           Mixer::RATE / static_cast<double>(pcm.rate);
                if (mixerFrames > static_cast<double>(maxFrames)) {
                    throw RangeError("Sound data decodes to more than " + std::to_string(maxFrames) + " frames");
                }
            }
            pcm.samples.resize(at + count);
            if (count) std::memcpy(pcm.samples.data() + at, audio, count * sizeof(float));
            continue;
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (frames == 0) throw Error("Sound data is not MP3: no audio frame found");
        throw Error(std::string("Sound data is damaged MP3: ") + mpg123_plain_strerror(r));
    }
    // A cut inside a frame, the first ones included.
    const off_t consumed = mpg123_tell_stream(h.get());
    if (consumed >= 0 && static_cast<size_t>(consumed) < size &&
        startsWithFrameHeader(bytes + consumed, size - consumed)) {
        throw Error("Sound data is truncated MP3: the stream ends inside a frame at byte " + std::to_string(size));
    }
    if (frames == 0 || pcm.channels == 0 || pcm.rate <= 0) {
        throw Error("Sound data is not MP3: no audio frame found");
    }
    return pcm;
}

}  // namespace runtime
