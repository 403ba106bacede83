/*
 * Checks how sounds are built from MP3 bytes and from raw PCM, using generated sine waves whose
 * length, pitch and loudness are known beforehand. A sound exposes interleaved stereo at the
 * mixer's rate, so crossings() and peak() can measure either side, and the number of cycles gives
 * the pitch. Some sounds get their samples from a worker, so those tests compare the announced
 * length with the samples that arrive later. Bad bytes must end in an error when decoded at once,
 * but in a silent sound and a log line when decoded later.
 */
#include "runtime/audio/Sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Error.h"
#include "runtime/WorkerPool.h"
#include "runtime/audio/Mixer.h"
#include "tests/support/Mp3Maker.h"
#include "tests/support/TestSupport.h"

using runtime::Mixer;
using runtime::Sound;

namespace {

// Upward zero crossings of one channel of interleaved stereo.
int crossings(const std::vector<float>& stereo, int channel) {
    int n = 0;
    // Starts one frame in, so that i - 2 is the previous sample of the same side: for channel 1
    // the first pair compared is 1 and 3.
    for (size_t i = 2 + channel; i < stereo.size(); i += 2) {
        // Zero counts as the upper side, so a wave that passes exactly through 0 is counted once
        // and not twice or missed.
        if (stereo[i - 2] < 0 && stereo[i] >= 0) ++n;
    }
    return n;
}

float peak(const std::vector<float>& stereo, int channel) {
    float p = 0;
    // Takes the absolute value, so a wave that swings further below zero than above is measured by
    // its lower side.
    for (size_t i = channel; i < stereo.size(); i += 2) p = std::max(p, std::fabs(stereo[i]));
    return p;
}

}  // namespace

TEST(SoundTest, DecodesMp3OfEitherChannelCountAndRate) {
    struct Case {
        int channels, rate;
    };
    // The 22050 Hz case also goes through the rate conversion; mono has to come out on both sides.
    for (const Case c : {Case{1, 44100}, Case{2, 44100}, Case{2, 22050}}) {
        const auto pcm = testsupport::sine(0.5, 441, 0.5, c.channels, c.rate);
        const auto mp3 = testsupport::encodeMp3(pcm, c.channels, c.rate);
        const auto sound = Sound::fromMP3(mp3);
        EXPECT_NEAR(sound->length(), 500, 2) << c.channels << "ch " << c.rate;
        // 441 Hz for 0.5 s is 220.5 cycles, hence 220 give or take 2. Playing at the wrong speed
        // would keep the count but change the length, which is why both are checked.
        EXPECT_NEAR(crossings(sound->samples(), 0), 220, 2) << c.channels << "ch " << c.rate;
        EXPECT_NEAR(crossings(sound->samples(), 1), 220, 2) << c.channels << "ch " << c.rate;
        // The tolerance is wide because MP3 is lossy and does not keep the peak exactly.
        EXPECT_NEAR(peak(sound->samples(), 0), 0.5, 0.05) << c.channels << "ch " << c.rate;
    }
}

TEST(SoundTest, BadMp3BytesGiveClearErrors) {
    const auto mp3 = testsupport::encodeMp3(testsupport::sine(0.5, 441, 0.5, 2, 44100), 2, 44100);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> noise(4000);
    // A fixed formula gives the same bytes on every run. The remainder is at most 250, so 0xFF,
    // the byte an MPEG frame header starts with, never occurs.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
    // The row of 0xFF bytes is the opposite of the noise: it has the sync bits of a frame header
    // everywhere, but the bit rate and sample rate fields then hold values the format does not
    // allow.
    const Case cases[] = {
        {{}, "Sound data is empty"},
        {std::vector<uint8_t>(mp3.begin(), mp3.begin() + mp3.size() / 2 + 7), "truncated"},
        {noise, "not MP3"},
        {std::vector<uint8_t>(300, 0xFF), "not MP3"},
        {std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not MP3"},
    };
    for (const Case& c : cases) {
        try {
            Sound::fromMP3(c.bytes);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const runtime::Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

// What follows the last frame decides: padding or junk is ignored, a cut
// inside a frame (wherever it falls) is truncation, a change of format
// midway is refused rather than played at the wrong speed.
TEST(SoundTest, Mp3EndingsAndFormatChanges) {
    const auto mp3 = testsupport::encodeMp3(testsupport::sine(0.5, 441, 0.5, 2, 44100), 2, 44100);
    // Appends to a copy, so mp3 itself stays whole for the cases that follow.
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes = mp3;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    auto cut = [&](size_t at) { return std::vector<uint8_t>(mp3.begin(), mp3.begin() + static_cast<long>(at)); };
    std::vector<uint8_t> junk(3000);
    // The remainder is taken before the mask. Keeping bytes below 0x80 rules out 0xFF, so the junk
    // cannot be mistaken for the start of another frame.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7919 % 251 & 0x7F);
    // An ID3v1 tag is a block of 128 bytes that begins with the letters TAG.
    std::vector<uint8_t> tag(128, ' ');
    tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
    struct Playable {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Playable playable[] = {
        {"zeros after the stream", with(std::vector<uint8_t>(3000, 0))},
        {"junk after the stream", with(junk)},
        {"a tag after the stream", with(tag)},
    };
    for (const Playable& c : playable) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_NEAR(Sound::fromMP3(c.bytes)->length(), 500, 2);
        } catch (const runtime::Error& e) {
            ADD_FAILURE() << e.message();
        }
    }

    // A complete stream of its own, differing from mp3 in both rate and channel count, so that
    // joining the two changes the format at a frame boundary.
    auto half = testsupport::encodeMp3(testsupport::sine(0.5, 441, 0.5, 1, 22050), 1, 22050);
    struct Refused {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Refused refused[] = {
        {"cut inside the first audio frame", cut(600), "truncated"},
        {"cut at byte 1000", cut(1000), "truncated"},
        {"cut at half", cut(mp3.size() / 2), "truncated"},
        {"cut one byte short", cut(mp3.size() - 1), "truncated"},
        {"44.1 kHz stereo, then 22.05 kHz mono", with(half), "changes its format midway"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            Sound::fromMP3(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const runtime::Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

TEST(SoundTest, PcmAtTheMixerRateIsKeptExactly) {
    const std::vector<float> mono = {0.1f, -0.2f, 0.3f};
    // The count is in frames, not floats: 3 mono values become 6 samples, while the stereo call
    // below passes 2 for its 4 values.
    const auto m = Sound::fromPCM(mono.data(), 3, false, Mixer::RATE);
    EXPECT_EQ(m->samples(), (std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f}));
    const std::vector<float> stereo = {0.1f, -0.2f, 0.3f, 0.4f};
    const auto s = Sound::fromPCM(stereo.data(), 2, true, Mixer::RATE);
    EXPECT_EQ(s->samples(), stereo);
    // Length is in milliseconds, so 2 frames last 2000 / RATE.
    EXPECT_NEAR(s->length(), 2000.0 / Mixer::RATE, 1e-9);
    // No samples at all, from no buffer: an empty sound, at any rate.
    for (double rate : {double(Mixer::RATE), 22050.0}) {
        // A null buffer must be accepted when the count is zero, both where the rate matches the
        // mixer's and where a conversion would be needed.
        EXPECT_EQ(Sound::fromPCM(nullptr, 0, true, rate)->frames(), 0u);
        EXPECT_EQ(Sound::fromPCMBytes(nullptr, 0, false, rate)->frames(), 0u);
    }
}

TEST(SoundTest, PcmAtAnotherRateIsResampled) {
    // Mono 22050 Hz: twice the frames, the same pitch, both sides alike.
    const auto mono = testsupport::sine(0.5, 441, 0.5, 1, 22050);
    const auto m = Sound::fromPCM(mono.data(), mono.size(), false, 22050);
    EXPECT_NEAR(m->length(), 500, 2);
    EXPECT_NEAR(crossings(m->samples(), 0), 220, 2);
    EXPECT_NEAR(peak(m->samples(), 0), 0.5, 0.02);
    // Indices 1000 and 1001 are the left and right samples of frame 500; mono input must give them
    // the same value.
    EXPECT_EQ(m->samples()[1000], m->samples()[1001]);

    // Stereo 48000 Hz with only the left side sounding keeps the sides apart.
    auto stereo = testsupport::sine(0.25, 1000, 0.5, 2, 48000);
    // Odd indices are the right side of the interleaved pairs.
    for (size_t i = 1; i < stereo.size(); i += 2) stereo[i] = 0;
    // This variant takes its size in bytes, hence the factor sizeof(float). A quarter second of
    // 1000 Hz gives the 250 crossings expected below.
    const auto s = Sound::fromPCMBytes(reinterpret_cast<const uint8_t*>(stereo.data()), stereo.size() * sizeof(float),
                                       true, 48000);
    EXPECT_NEAR(s->length(), 250, 2);
    EXPECT_NEAR(crossings(s->samples(), 0), 250, 2);
    EXPECT_LT(peak(s->samples(), 1), 0.01);
}

TEST(SoundTest, ResampledSoundsKeepTheirAnnouncedLengthAndMayGoBeforeTheyAreReady) {
    // The length is known before the worker has converted anything, and the
    // samples, once there, are exactly that long.
    const auto mono = testsupport::sine(0.3, 300, 0.5, 1, 22050);
    std::vector<std::shared_ptr<Sound>> kept;
    for (int i = 0; i < 8; ++i) {
        auto sound = Sound::fromPCM(mono.data(), mono.size(), false, 22050);
        // Going from 22050 Hz to the mixer's rate doubles the frames. The number is asked for
        // right after creation, when the conversion may still be running.
        EXPECT_EQ(sound->frames(), mono.size() * 2);
        if (i % 2) kept.push_back(std::move(sound));  // the others are dropped mid-conversion
    }
    for (const auto& sound : kept) EXPECT_EQ(sound->samples().size(), sound->frames() * 2);
    runtime::WorkerPool::drain();
}

TEST(SoundTest, AcceptsOnlyTheRatesRealAudioUses) {
    const float x = 0;
    // 7999 and 192001 lie just outside the range. NaN needs its own case because it compares false
    // with everything, so a test for "too low or too high" alone would let it through.
    for (double rate : {0.0, 1.0, 2.69, 7999.0, 192001.0, -44100.0, double(NAN), double(INFINITY), 1e7}) {
        try {
            Sound::fromPCM(&x, 1, false, rate);
            ADD_FAILURE() << rate << " was accepted";
        } catch (const runtime::ArgumentError& e) {
            EXPECT_EQ(e.message(), "Sound sample rate must be between 8000 and 192000 Hz") << rate;
        }
    }
    // Long enough for one second at the highest rate; the loop reads 8000 or 192000 values of it,
    // and either way one second must come out as RATE frames.
    const std::vector<float> second(192000, 0.5f);
    for (double rate : {8000.0, 192000.0}) {
        EXPECT_EQ(Sound::fromPCM(second.data(), size_t(rate), false, rate)->frames(), size_t(Mixer::RATE)) << rate;
    }
}

TEST(SoundTest, AConversionHoldsNoMoreThanTheConvertedLength) {
    // The slowest rate grows the most (5.5 times); the result is allocated
    // once at its final length, with nothing kept beyond it.
    for (double rate : {8000.0, 22050.0, 192000.0}) {
        const auto mono = testsupport::sine(0.2, 300, 0.5, 1, static_cast<int>(rate));
        const auto sound = Sound::fromPCM(mono.data(), mono.size(), false, rate);
        const auto& samples = sound->samples();
        EXPECT_EQ(samples.size(), sound->frames() * 2) << rate;
        // A vector that grew step by step would usually keep spare capacity, so equality here
        // shows that the size was known before filling.
        EXPECT_EQ(samples.capacity(), samples.size()) << rate;
        // 300 Hz for 0.2 s is 60 cycles, whatever the source rate.
        EXPECT_NEAR(crossings(samples, 0), 60, 2) << rate;
    }
}

// Decoded on a worker: the same samples and length as decoding at once, and
// bytes that do not decode give a silent sound and the decoder's reason.
TEST(SoundTest, Mp3DecodedLaterMatchesMp3DecodedAtOnce) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;  // none: decodes
    };
    const auto stereo = testsupport::encodeMp3(testsupport::sine(0.5, 441, 0.5, 2, 44100), 2, 44100);
    const auto mono = testsupport::encodeMp3(testsupport::sine(0.3, 441, 0.5, 1, 22050), 1, 22050);
    const Case cases[] = {
        {"stereo at the mixer's rate", stereo, nullptr},
        {"mono at half the rate", mono, nullptr},
        {"truncated", std::vector<uint8_t>(stereo.begin(), stereo.begin() + 1000), "truncated"},
        {"empty", {}, "Sound data is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to exist before the sound is requested, or a message logged early by the worker
        // would be missed.
        testsupport::DebugCapture capture;
        const auto later = Sound::fromMP3Later(c.bytes, "hum");
        if (!c.logged) {
            const auto now = Sound::fromMP3(c.bytes);
            EXPECT_EQ(later->frames(), now->frames());
            EXPECT_EQ(later->samples(), now->samples());
            // Read after samples() has been compared, when decoding must be over, so a late
            // message cannot slip past.
            EXPECT_EQ(capture.all(), "");
            continue;
        }
        // A failed decode throws nothing here; it shows as zero frames, no samples and a log line
        // with the name given above.
        EXPECT_EQ(later->frames(), 0u);
        EXPECT_TRUE(later->samples().empty());
        EXPECT_NE(capture.all().find(std::string("Sound hum could not be decoded and stays silent: ")),
                  std::string::npos)
            << capture.all();
        EXPECT_NE(capture.all().find(c.logged), std::string::npos) << capture.all();
    }
}
