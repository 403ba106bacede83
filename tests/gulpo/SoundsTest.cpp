// The game's effect slots and chained phrases, played for real on the
// frame-following audio output: slot choice, completions, muting, music.
#include <gtest/gtest.h>

#include <vector>

#include "gulpo/assets/Sounds.h"
#include "kivo/KivoLibrary.h"
#include "qob/Time.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundChannel.h"
#include "tests/support/TestSupport.h"

using gulpo::Sounds;
using runtime::NativeApp;
using runtime::Sound;

namespace {

// Plays silent sounds of exact length through the game's static effect slots and music channel,
// and checks on which frame each one ends. The fixture resets that shared state before every test,
// and playback and clock move on only when a test asks for frames. Lengths become frame numbers at
// 60 frames a second, so 300 ms ends on frame 18. The last test plays nothing: it fills a library
// by hand and checks what init takes from it.
std::shared_ptr<Sound> silence(double ms) {
    std::vector<float> s(static_cast<size_t>(ms * runtime::Mixer::RATE / 1000));
    return Sound::fromPCM(s.data(), s.size(), false, runtime::Mixer::RATE);
}

class SoundsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { runtime::AudioOutput::get().followFrames(); }
    void SetUp() override {
        qob::Time::init();
        Sounds::Mute = false;
        Sounds::EffectsVolume = 1;
        Sounds::EffectChannels = {};
    }
    void TearDown() override {
        // Music starts itself again at its end, so a channel left playing here would run on into
        // the next test.
        if (Sounds::MusicChannel) Sounds::MusicChannel->stop();
        Sounds::MusicChannel.reset();
    }
    // One frame: the runtime delivers completions, then the application clock steps.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            NativeApp::get().runFrame();
            qob::Time::Singleton->frameUpdate();
        }
    }
};

}  // namespace

// After 6 frames the first four have 800, 600, 200 and 400 ms left, so the fifth takes slot 2. Its
// own 12 frames then end on frame 18, together with the 300 ms sound it displaced: losing the slot
// neither cuts that sound off nor drops its callback.
TEST_F(SoundsTest, AFifthEffectTakesTheSlotWithTheLeastTimeLeftAndAllFiveFinish) {
    // Lengths of the first four; the third (slot 2) ends first.
    std::vector<std::shared_ptr<Sound>> sounds = {silence(900), silence(700), silence(300), silence(500), silence(200)};
    std::vector<int> doneAt(5, -1);
    int frame = 0;
    // i is copied because the callbacks run after this loop is over; frame is taken by reference
    // so that each callback records the frame it runs in.
    for (int i = 0; i < 4; ++i) Sounds::play(sounds[i], [&, i] { doneAt[i] = frame; });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Sounds::EffectChannels[i].OriginalSound, sounds[i]) << i;

    for (frame = 1; frame <= 6; ++frame) frames(1);  // 100 ms later, nothing has ended
    auto fifth = Sounds::play(sounds[4], [&] { doneAt[4] = frame; });
    ASSERT_TRUE(fifth);
    EXPECT_EQ(Sounds::EffectChannels[2].OriginalSound, sounds[4]);
    EXPECT_EQ(Sounds::EffectChannels[2].Channel, fifth);

    // Carries on from 7, where the loop above left the counter, so the recorded numbers count from
    // the first four starts.
    for (; frame <= 60; ++frame) frames(1);
    // Each playback ends on its own length, the rewritten slot's first sound included.
    EXPECT_EQ(doneAt, (std::vector<int>{54, 42, 18, 30, 18}));
    for (const auto& slot : Sounds::EffectChannels) {
        EXPECT_FALSE(slot.Channel);
        EXPECT_FALSE(slot.OriginalSound);
    }
}

TEST_F(SoundsTest, EqualTimeLeftPicksTheLowerSlot) {
    auto a = silence(400);
    for (int i = 0; i < 4; ++i) Sounds::play(a);
    auto fifth = silence(100);
    Sounds::play(fifth);
    EXPECT_EQ(Sounds::EffectChannels[0].OriginalSound, fifth);
    // 30 frames are 500 ms, enough for the 400 ms sounds to end before the next test.
    frames(30);
}

TEST_F(SoundsTest, MutedOrSilentPlaysNothingButKeepsThePhraseTiming) {
    for (bool mute : {true, false}) {
        Sounds::Mute = mute;
        Sounds::EffectsVolume = mute ? 1 : 0;
        int doneAtFrame = -1;
        int frame = 0;
        // No channel is returned and no slot is taken, yet the callback still comes after the
        // sound's length, so a chained phrase keeps its pace when nothing is heard.
        EXPECT_FALSE(Sounds::play(silence(500), [&] { doneAtFrame = frame; }));
        EXPECT_FALSE(Sounds::EffectChannels[0].Channel);
        for (frame = 1; frame <= 40; ++frame) frames(1);
        EXPECT_NEAR(doneAtFrame, 30, 1) << "mute " << mute;  // half a second on the application clock
    }
}

TEST_F(SoundsTest, MusicLoopsAndIsReplaced) {
    auto tune = silence(100);
    Sounds::playMusic(tune);
    auto first = Sounds::MusicChannel;
    ASSERT_TRUE(first);
    // The tune lasts 6 frames. Looping means a new channel each time round, so a channel kept from
    // earlier is not the one now playing.
    frames(8);  // past its end: started again
    ASSERT_TRUE(Sounds::MusicChannel);
    EXPECT_NE(Sounds::MusicChannel, first);
    EXPECT_TRUE(Sounds::MusicChannel->playing());

    auto other = silence(1000);
    auto looping = Sounds::MusicChannel;
    Sounds::playMusic(other);
    EXPECT_FALSE(looping->playing());
    EXPECT_EQ(Sounds::MusicChannel->sound(), other);

    // Emptied by hand first; otherwise the last check could not tell a muted start from a leftover
    // channel.
    Sounds::MusicChannel->stop();
    Sounds::MusicChannel.reset();
    Sounds::Mute = true;
    Sounds::playMusic(tune);
    EXPECT_FALSE(Sounds::MusicChannel);
}

TEST_F(SoundsTest, InitTakesTheNamedSoundsAndLogsTheMissingOnes) {
    kivo::KivoLibrary library("GulpoAssets");
    auto yuck = silence(10);
    auto clink = silence(10);
    auto a = silence(10);
    auto nine = silence(10);
    library.Sounds["sounds.Yuck"] = yuck;
    library.Sounds["sounds.CoinClink"] = clink;
    library.Sounds["sounds.A"] = a;
    library.Sounds["sounds.9"] = nine;
    testsupport::DebugCapture log;
    Sounds::init(library);
    EXPECT_EQ(Sounds::Yuck, yuck);
    EXPECT_EQ(Sounds::Coin, clink);
    EXPECT_FALSE(Sounds::Oops);
    EXPECT_EQ(Sounds::munchieName("A"), a);
    EXPECT_EQ(Sounds::munchieName("9"), nine);
    EXPECT_FALSE(Sounds::munchieName("B"));
    EXPECT_FALSE(Sounds::munchieName("a"));
    // Only two of the names were supplied, so the table's size does not depend on which sounds
    // were found.
    EXPECT_EQ(Sounds::MunchieNames.size(), 36u);
    EXPECT_TRUE(log.contains("Missing sound: sounds.Oops"));
    EXPECT_EQ(Sounds::EatNoises.size(), 3u);
}
