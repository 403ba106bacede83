/*
 * Generates sine samples and turns float samples into a complete MP3 stream held in memory.
 * Encoding sets up LAME, feeds it all the samples in one call, flushes what it still holds, and
 * then writes the finished tag frame over the start. The LAME handle is a plain pointer, so each
 * way out after set-up closes it.
 */
#include "tests/support/Mp3Maker.h"

#include <lame/lame.h>

#include <cmath>
#include <stdexcept>

namespace testsupport {

std::vector<uint8_t> encodeMp3(const std::vector<float>& samples, int channels, int rate) {
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_init_params failed");
    }
    const int frames = static_cast<int>(samples.size()) / channels;
    // LAME's worst case is 1.25 bytes per sample plus 7200, doubled here. For 4410 frames that is
    // 12712 after rounding down, so 25424 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(1.25 * frames + 7200) * 2);
    int n = 0;
    if (channels == 2) {
        n = lame_encode_buffer_interleaved_ieee_float(lame, samples.data(), frames, out.data(),
                                                      static_cast<int>(out.size()));
    } else {
        // The call takes a left and a right buffer, so the single channel is passed as both.
        n = lame_encode_buffer_ieee_float(lame, samples.data(), samples.data(), frames, out.data(),
                                          static_cast<int>(out.size()));
    }
    if (n < 0) {
        lame_close(lame);
        throw std::runtime_error("lame encoding failed");
    }
    // The encoder holds back samples until flushed; without this the end of the sound would be
    // lost. A negative result adds no bytes.
    const int tail = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    out.resize(static_cast<size_t>(n + std::max(tail, 0)));
    // The tag frame with delay and padding replaces the placeholder frame at the start.
    std::vector<uint8_t> tag(8192);
    // The tag describes the whole stream, so it is fetched after the flush and before the handle
    // is closed.
    const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag.begin(), tag.begin() + tagSize, out.begin());
    lame_close(lame);
    return out;
}

std::vector<float> sine(double seconds, double hz, double amplitude, int channels, int rate) {
    // Rounding keeps a product that falls just under a whole number from losing a frame.
    const size_t frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> s(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        // The channels of a frame lie side by side: in stereo, frame 3 fills s[6] and s[7].
        for (int c = 0; c < channels; ++c) s[i * channels + c] = v;
    }
    return s;
}

}  // namespace testsupport
