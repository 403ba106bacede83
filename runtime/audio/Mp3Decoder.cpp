#include "runtime/audio/Mp3Decoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/Error.h"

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

// What follows the last whole frame: a frame header means the stream was cut
// inside that frame; anything else (a tag, padding) is ignored.
bool startsWithFrameSync(const uint8_t* bytes, size_t size) {
    if (size == 0 || bytes[0] != 0xFF) return false;
    return size == 1 || (bytes[1] & 0xE0) == 0xE0;
}

}  // namespace

Mp3Decoder::Pcm Mp3Decoder::decode(const uint8_t* bytes, size_t size) {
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
            int encoding = 0;
            mpg123_getformat(h.get(), &pcm.rate, &pcm.channels, &encoding);
            continue;
        }
        if (r == MPG123_OK) {
            ++frames;
            const size_t count = audioBytes / sizeof(float);
            const size_t at = pcm.samples.size();
            pcm.samples.resize(at + count);
            if (count) std::memcpy(pcm.samples.data() + at, audio, count * sizeof(float));
            continue;
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (frames == 0) throw Error("Sound data is not MP3: no audio frame found");
        throw Error(std::string("Sound data is damaged MP3: ") + mpg123_plain_strerror(r));
    }
    if (frames == 0 || pcm.channels == 0 || pcm.rate <= 0) {
        throw Error("Sound data is not MP3: no audio frame found");
    }
    const off_t consumed = mpg123_tell_stream(h.get());
    if (consumed >= 0 && static_cast<size_t>(consumed) < size &&
        startsWithFrameSync(bytes + consumed, size - consumed)) {
        throw Error("Sound data is truncated MP3: the stream ends inside a frame at byte " +
                    std::to_string(size));
    }
    return pcm;
}

}  // namespace runtime
