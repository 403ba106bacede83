#pragma once
// Decodes a whole MP3 stream held in memory with libmpg123, once, into
// interleaved 32-bit float samples at the stream's own rate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace runtime {

class Mp3Decoder {
public:
    struct Pcm {
        std::vector<float> samples;  // interleaved, `channels` per frame
        int channels = 0;
        long rate = 0;
    };
    // Raises runtime::Error when the bytes hold no MP3 audio, end inside a
    // frame (truncated) or break off in a way the decoder cannot follow, and
    // RangeError as soon as the sound passes `maxFrames` frames at the
    // mixer's rate (what it will be held as), before decoding further.
    static Pcm decode(const uint8_t* bytes, size_t size, uint64_t maxFrames = UINT64_MAX);
};

}  // namespace runtime
