#include "runtime/audio/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/audio/GlobalSound.h"
#include "tests/support/Mp3Maker.h"

using runtime::GlobalSound;
using runtime::Mixer;
using runtime::SoundTransform;

namespace {

std::vector<float> constant(size_t frames, float left, float right) {
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        s[2 * i] = left;
        s[2 * i + 1] = right;
    }
    return s;
}

struct GlobalReset : ::testing::Test {
    void TearDown() override { GlobalSound::install(SoundTransform{}); }
};

}  // namespace

using MixerTest = GlobalReset;

TEST_F(MixerTest, OverlappingSoundsSumWithTheirVolumeAndPan) {
    Mixer mixer;
    const auto a = constant(100, 0.2f, 0.2f);
    const auto b = constant(150, 0.1f, -0.3f);
    ASSERT_TRUE(mixer.start(a.data(), 100, 0.5, 0.0));
    std::vector<float> out(2 * 50);
    mixer.mix(out.data(), 50);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[99], 0.1f);

    // Pan 0.5 halves the left side of b and leaves its right side alone.
    ASSERT_TRUE(mixer.start(b.data(), 150, 1.0, 0.5));
    out.assign(2 * 100, 0);
    mixer.mix(out.data(), 100);
    for (int i : {0, 49}) {  // a's second half with b
        EXPECT_FLOAT_EQ(out[2 * i], 0.1f + 0.05f) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], 0.1f - 0.3f) << i;
    }
    for (int i : {50, 99}) {  // b alone once a has ended
        EXPECT_FLOAT_EQ(out[2 * i], 0.05f) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], -0.3f) << i;
    }
    Mixer::Voice done[4];
    EXPECT_EQ(mixer.takeFinished(done, 4), 1);  // a only
    EXPECT_EQ(mixer.takeFinished(done, 4), 0);  // handed over once
}

TEST_F(MixerTest, GlobalVolumeAndPanApplyAtOnceToPlayingSounds) {
    Mixer mixer;
    const auto a = constant(1000, 0.4f, 0.4f);
    ASSERT_TRUE(mixer.start(a.data(), 1000, 1.0, -0.5));  // right side at half
    std::vector<float> out(2 * 10);
    mixer.mix(out.data(), 10);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);

    GlobalSound::install({0.5, 0.5});
    mixer.mix(out.data(), 10);
    EXPECT_FLOAT_EQ(out[0], 0.4f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.2f * 0.5f);

    GlobalSound::install({0.0, 0.0});
    mixer.mix(out.data(), 10);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST_F(MixerTest, PanGains) {
    struct Case {
        double volume, pan;
        float left, right;
    };
    const Case cases[] = {
        {1, 0, 1, 1},      {1, -1, 1, 0},         {1, 1, 0, 1},         {0.5, 0.25, 0.375f, 0.5f},
        {1, 7, 0, 1},      {-2, 0, 0, 0},         {NAN, 0, 0, 0},       {1, NAN, 1, 1},
        {1e39, 0, 16, 16}, {INFINITY, -1, 16, 0}, {-INFINITY, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float l = -1, r = -1;
        Mixer::panGains(c.volume, c.pan, l, r);
        EXPECT_FLOAT_EQ(l, c.left) << c.volume << " " << c.pan;
        EXPECT_FLOAT_EQ(r, c.right) << c.volume << " " << c.pan;
    }
}

TEST_F(MixerTest, StoppedVoiceIsSilentAndNeverFinishes) {
    Mixer mixer;
    const auto a = constant(10, 0.5f, 0.5f);
    auto voice = mixer.start(a.data(), 10, 1, 0);
    ASSERT_TRUE(voice);
    mixer.stop(*voice);
    std::vector<float> out(2 * 20);
    mixer.mix(out.data(), 20);
    EXPECT_EQ(out[0], 0.0f);
    Mixer::Voice done[1];
    EXPECT_EQ(mixer.takeFinished(done, 1), 0);
    EXPECT_EQ(mixer.position(*voice), 0u);
}

TEST_F(MixerTest, EveryVoiceBusyRefusesAnother) {
    Mixer mixer;
    const auto a = constant(10, 0.0f, 0.0f);
    for (int i = 0; i < Mixer::MAX_VOICES; ++i) ASSERT_TRUE(mixer.start(a.data(), 10, 1, 0));
    EXPECT_FALSE(mixer.start(a.data(), 10, 1, 0));
    EXPECT_EQ(mixer.activeVoices(), Mixer::MAX_VOICES);
}

// Two loud sines in phase sum to 1.6: the limiter keeps the output inside
// [-1, 1], turns it down smoothly (no step between neighbouring samples much
// larger than the signal's own), and recovers after the loud part.
TEST_F(MixerTest, LoudSumIsLimitedSmoothly) {
    Mixer mixer;
    const int rate = Mixer::RATE;
    const auto mono = testsupport::sine(0.5, 440, 0.8, 2, rate);
    const auto quiet = testsupport::sine(2.0, 440, 0.3, 2, rate);
    ASSERT_TRUE(mixer.start(mono.data(), mono.size() / 2, 1, 0));
    ASSERT_TRUE(mixer.start(mono.data(), mono.size() / 2, 1, 0));
    ASSERT_TRUE(mixer.start(quiet.data(), quiet.size() / 2, 1, 0));
    const double maxStep = 2 * M_PI * 440 / rate * 1.9;  // steepest slope of the raw 1.9 sum
    std::vector<float> out(2 * 512);
    float peak = 0, previous = 0, biggestStep = 0;
    for (int block = 0; block < rate / 512; ++block) {  // the first second
        mixer.mix(out.data(), 512);
        for (int i = 0; i < 512; ++i) {
            peak = std::max(peak, std::fabs(out[2 * i]));
            biggestStep = std::max(biggestStep, std::fabs(out[2 * i] - previous));
            previous = out[2 * i];
        }
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.8f);  // turned down, not muted
    EXPECT_LT(biggestStep, maxStep);
    // Well after the loud part the quiet sine passes through unchanged.
    for (int block = 0; block < rate / 512; ++block) mixer.mix(out.data(), 512);
    float quietPeak = 0;
    for (int i = 0; i < 512; ++i) quietPeak = std::max(quietPeak, std::fabs(out[2 * i]));
    EXPECT_NEAR(quietPeak, 0.3f, 0.01f);
}

// A sample that is not a number or infinite, or a volume that would
// overflow, is silence at the output and leaves the limiter as it was: a
// tone afterwards plays at its own level.
TEST_F(MixerTest, BadSamplesAndHugeVolumesNeverReachTheOutput) {
    struct Case {
        const char* name;
        float sample;
        double volume;
    } cases[] = {
        {"infinite sample", INFINITY, 1},
        {"not a number", NAN, 1},
        {"overflowing volume", 1, 1e39},
        {"samples whose sum overflows", 3e38f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        auto bad = constant(4, 0.1f, 0.1f);
        bad[2] = bad[5] = c.sample;
        ASSERT_TRUE(mixer.start(bad.data(), 4, c.volume, 0));
        ASSERT_TRUE(mixer.start(bad.data(), 4, c.volume, 0));  // two of them sum past any float
        std::vector<float> out(2 * 512);
        mixer.mix(out.data(), 512);
        for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << v;
        for (int block = 0; block < Mixer::RATE / 512; ++block) mixer.mix(out.data(), 512);  // a second later
        const auto tone = constant(512, 0.5f, 0.5f);
        ASSERT_TRUE(mixer.start(tone.data(), 512, 1, 0));
        mixer.mix(out.data(), 512);
        EXPECT_NEAR(out[1000], 0.5f, 0.01f);
    }
}
