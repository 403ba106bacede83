/*
 * Checks that reading MP3 frame headers gives the rate, channel count and length that a full
 * decode gives, and that broken input is refused with a telling message. Test streams are made by
 * encoding sine waves, so no sound files are needed.
 */
#include "runtime/audio/Mp3Frames.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/Error.h"
#include "runtime/audio/Mp3Decoder.h"
#include "tests/support/Mp3Maker.h"

using runtime::Mp3Frames;

// The length read from the frame headers is the one the decoder gives,
// gapless information included, for the shapes of sound the game makes.
TEST(Mp3Frames, TheLengthIsTheDecodersLength) {
    struct Case {
        double seconds;
        int channels, rate;
    };
    const Case cases[] = {{0.3, 1, 22050}, {1.0, 1, 44100}, {0.05, 2, 44100}, {2.5, 2, 48000}, {0.7, 1, 16000}};
    for (const auto& c : cases) {
        const auto mp3 =
            testsupport::encodeMp3(testsupport::sine(c.seconds, 440, 0.5, c.channels, c.rate), c.channels, c.rate);
        const auto decoded = runtime::Mp3Decoder::decode(mp3.data(), mp3.size());
        const auto scanned = Mp3Frames::scan(mp3.data(), mp3.size());
        const std::string what = std::to_string(c.seconds) + " s at " + std::to_string(c.rate);
        EXPECT_EQ(scanned.rate, decoded.rate) << what;
        EXPECT_EQ(scanned.channels, decoded.channels) << what;
        // The decoder's samples are interleaved, so their number is divided by the channels to get
        // the per-channel count that the scan reports: 2000 stereo values are 1000 samples.
        EXPECT_EQ(scanned.samples, decoded.samples.size() / static_cast<size_t>(decoded.channels)) << what;
    }
}

TEST(Mp3Frames, NoAudioOrACutFrameIsAnError) {
    const auto mp3 = testsupport::encodeMp3(testsupport::sine(0.5, 300, 0.5, 1, 44100), 1, 44100);
    const std::vector<uint8_t> text(500, 'x');
    // Dropping 20 bytes leaves the last frame's header in place but not its whole body, so the
    // header promises more than the buffer holds.
    const std::vector<uint8_t> cut(mp3.begin(), mp3.end() - 20);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"text", text, "holds no MP3 audio"},
        {"nothing", {}, "holds no MP3 audio"},
        {"cut inside the last frame", cut, "ends inside a frame"},
    };
    for (const auto& c : cases) {
        try {
            Mp3Frames::scan(c.bytes.data(), c.bytes.size());
            // Reached when no error was thrown; without it a scan that accepts bad bytes would
            // pass unnoticed.
            ADD_FAILURE() << c.name << ": scanned";
        } catch (const runtime::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
