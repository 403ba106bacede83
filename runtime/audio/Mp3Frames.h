#pragma once
// Reads an MP3 stream's frame headers without decoding it: how many samples
// it holds and at what rate, as a decoder that honours the encoder's
// gapless information (the LAME tag) gives them. The browser backend needs
// a sound's length before the browser's decoder answers.

#include <cstddef>
#include <cstdint>

namespace runtime {

class Mp3Frames {
public:
    struct Summary {
        uint64_t samples = 0;  // per channel
        int rate = 0;
        int channels = 0;
        uint64_t frames = 0;  // audio frames, not counting an information frame
    };
    // Raises runtime::Error when the bytes hold no MPEG audio frame or the
    // last frame is cut short.
    static Summary scan(const uint8_t* bytes, size_t size);
};

}  // namespace runtime
