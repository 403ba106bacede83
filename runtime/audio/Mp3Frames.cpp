/*
 * Walks an MP3 stream from header to header and adds up the samples each frame stands for. scan()
 * skips a leading ID3v2 tag, then lets readHeader() work out every frame's length, which is also
 * the step to the next header. An information frame at the start is left out of the count but
 * supplies the number of samples to subtract at the end.
 */
#include "runtime/audio/Mp3Frames.h"

#include <cstring>
#include <string>

#include "runtime/Error.h"

namespace runtime {
namespace {

struct Header {
    int version = 0;  // 1 for MPEG-1, 2 for MPEG-2 and 2.5
    int layer = 0;
    int rate = 0;
    int channels = 0;
    size_t length = 0;  // bytes of the whole frame
    int samples = 0;
    size_t sideInfo = 0;  // bytes of layer III side information after the header
};

// The header at p, or none (length 0) when it is not one.
Header readHeader(const uint8_t* p) {
    Header h;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return h;
    const int versionBits = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // These reserved or unusable values must be turned away before the lookups: bitrate index 15
    // and rate index 3 lie outside the tables below.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return h;
    static const int kbps[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                       {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    h.version = versionBits == 3 ? 1 : 2;
    h.layer = 4 - layerBits;
    // MPEG-2 halves the MPEG-1 rate and 2.5 quarters it: index 0 gives 44100, 22050 or 11025 Hz.
    h.rate = rates[rateIndex] >> (versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2);
    const int bitrate = kbps[h.version - 1][h.layer - 1][bitrateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    h.channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
    if (h.layer == 1) {
        h.samples = 384;
        h.length = static_cast<size_t>((12 * bitrate / h.rate + padding) * 4);
    } else {
        h.samples = (h.layer == 3 && h.version == 2) ? 576 : 1152;
        // MPEG-1 layer III at 128 kbps and 44100 Hz: 144 * 128000 / 44100 rounds down to 417
        // bytes, or 418 with padding.
        h.length = static_cast<size_t>(h.samples / 8 * bitrate / h.rate + padding);
    }
    if (h.layer == 3) h.sideInfo = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    return h;
}

// An ID3v2 tag before the audio: its whole length, or 0.
size_t id3Length(const uint8_t* p, size_t size) {
    if (size < 10 || std::memcmp(p, "ID3", 3) != 0) return 0;
    // Each size byte carries seven bits, so 0, 0, 2, 1 means 2 * 128 + 1 = 257 bytes, and 267 with
    // the ten-byte tag header.
    const size_t body =
        size_t(p[6] & 0x7F) << 21 | size_t(p[7] & 0x7F) << 14 | size_t(p[8] & 0x7F) << 7 | (p[9] & 0x7F);
    // The flag 0x10 announces a footer of ten more bytes, which the size field does not include.
    return 10 + body + ((p[5] & 0x10) ? 10 : 0);
}

}  // namespace

Mp3Frames::Summary Mp3Frames::scan(const uint8_t* bytes, size_t size) {
    Summary summary;
    size_t at = id3Length(bytes, size);
    uint64_t trimmed = 0;  // samples the encoder added, from the LAME tag
    bool first = true;
    while (at + 4 <= size) {
        const Header h = readHeader(bytes + at);
        // A length below four covers "not a header" and also guarantees that each accepted frame
        // moves the position forward.
        if (h.length < 4) {
            if (summary.frames == 0 && first) {
                ++at;  // junk before the first frame
                continue;
            }
            break;  // a trailing tag (ID3v1, APE) or junk ends the audio
        }
        if (at + h.length > size) {
            throw Error("MP3 data ends inside a frame (" + std::to_string(size - at) + " of " +
                        std::to_string(h.length) + " bytes)");
        }
        const uint8_t* info = bytes + at + 4 + h.sideInfo;
        // Only the first frame can be an information frame, and the size check comes before the
        // compares so that they stay inside the buffer.
        const bool infoFrame = first && h.layer == 3 && at + 4 + h.sideInfo + 4 <= size &&
                               (std::memcmp(info, "Xing", 4) == 0 || std::memcmp(info, "Info", 4) == 0);
        if (infoFrame) {
            // The LAME tag's encoder delay and padding, 12 bits each.
            const size_t lame = 4 + h.sideInfo + 120;
            if (lame + 24 <= h.length && std::memcmp(bytes + at + lame, "LAME", 4) == 0) {
                const uint8_t* d = bytes + at + lame + 21;
                // The two values share the middle byte: 0x24, 0x04, 0x50 gives 0x240 = 576 and
                // 0x450 = 1104, so 1680 samples are trimmed.
                trimmed = (uint64_t(d[0]) << 4 | d[1] >> 4) + ((uint64_t(d[1]) & 0x0F) << 8 | d[2]);
            }
        } else {
            if (summary.frames == 0) {
                summary.rate = h.rate;
                summary.channels = h.channels;
            }
            ++summary.frames;
            summary.samples += static_cast<uint64_t>(h.samples);
        }
        first = false;
        at += h.length;
    }
    if (summary.frames == 0) throw Error("Sound data holds no MP3 audio");
    // Both counts are unsigned, so a trim larger than the total must give 0 instead of wrapping
    // around.
    summary.samples = summary.samples > trimmed ? summary.samples - trimmed : 0;
    return summary;
}

}  // namespace runtime
