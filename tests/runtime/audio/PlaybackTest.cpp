// Playback that follows the frames (as under --virtual-time): positions
// advance one frame's samples per frame and completions arrive on the main
// thread at the frame where the sound's length has passed.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/Error.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundChannel.h"
#include "runtime/system/UncaughtErrorEvent.h"
#include "runtime/system/UncaughtErrors.h"

using runtime::AudioOutput;
using runtime::Event;
using runtime::NativeApp;
using runtime::Sound;
using runtime::SoundChannel;

namespace {

// Builds a mono sound, so the number of floats is also the number of frames: at 44100 per second,
// 100 ms gives 4410.
std::shared_ptr<Sound> silence(double ms) {
    std::vector<float> s(static_cast<size_t>(ms * runtime::Mixer::RATE / 1000));
    return Sound::fromPCM(s.data(), s.size(), false, runtime::Mixer::RATE);
}

class PlaybackTest : public ::testing::Test {
protected:
    // Switches the shared output to frame-driven time before any test plays a sound, so no result
    // depends on an audio device or the real clock.
    static void SetUpTestSuite() { AudioOutput::get().followFrames(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) NativeApp::get().runFrame();
    }
};

}  // namespace

TEST_F(PlaybackTest, PositionAndCompletionFollowTheFrames) {
    auto sound = silence(1000);
    EXPECT_DOUBLE_EQ(sound->length(), 1000);
    auto channel = sound->play();
    ASSERT_TRUE(channel);
    ASSERT_TRUE(AudioOutput::get().followsFrames());
    int completedAtFrame = -1;
    int frame = 0;
    // The listener reads the frame counter by reference when it runs, which records the frame of
    // completion.
    auto listener = runtime::makeListener([&](Event& e) {
        EXPECT_EQ(e.target(), channel.get());
        completedAtFrame = frame;
    });
    channel->addEventListener(SoundChannel::SOUND_COMPLETE, listener);
    EXPECT_EQ(channel->position(), 0);
    // The counter is left at 31, and the loops below continue from there without running a frame
    // twice.
    for (frame = 1; frame <= 30; ++frame) frames(1);
    EXPECT_DOUBLE_EQ(channel->position(), 500);  // 30 frames of 735 samples
    for (; frame <= 59; ++frame) frames(1);
    // After 59 frames 43365 of the 44100 samples have passed, so the sound is still playing.
    EXPECT_EQ(completedAtFrame, -1);
    for (; frame <= 61; ++frame) frames(1);
    EXPECT_EQ(completedAtFrame, 60);  // exactly one second of frames at 60 per second
    EXPECT_FALSE(channel->playing());
    EXPECT_DOUBLE_EQ(channel->position(), 1000);
}

TEST_F(PlaybackTest, OverlappingCompletionsArriveInLengthOrderAndStopSendsNone) {
    std::vector<std::string> order;
    auto shortOne = silence(100)->play();
    auto longOne = silence(300)->play();
    auto stopped = silence(200)->play();
    for (auto& [name, ch] : {std::pair{"short", shortOne}, {"long", longOne}, {"stopped", stopped}}) {
        // The name is copied because the listener outlives the loop's temporary list.
        std::string n = name;
        ch->addEventListener(SoundChannel::SOUND_COMPLETE,
                             runtime::makeListener([&order, n](Event&) { order.push_back(n); }));
    }
    frames(3);
    // Three frames are 50 ms, before any of the three sounds ends: they need 6, 18 and 12 frames.
    stopped->stop();
    const double at = stopped->position();
    EXPECT_DOUBLE_EQ(at, 3 * 735 * 1000.0 / runtime::Mixer::RATE);
    // Goes on to frame 33, well past the longest sound, so a completion from the stopped channel
    // would have shown up by now.
    frames(30);
    EXPECT_EQ(order, (std::vector<std::string>{"short", "long"}));
    EXPECT_DOUBLE_EQ(stopped->position(), at);
}

TEST_F(PlaybackTest, AHandlerThatThrowsIsReportedAsUncaught) {
    std::string reported;
    auto uncaught = runtime::makeListenerFor<runtime::UncaughtErrorEvent>(
        [&](runtime::UncaughtErrorEvent& e) { reported = e.text(); });
    // This dispatcher is shared by the whole process and the listener refers to local variables,
    // so it has to be removed before the test returns.
    runtime::UncaughtErrors::dispatcher().addEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);
    bool secondHeard = false;
    auto first = silence(50)->play();
    auto second = silence(50)->play();
    first->addEventListener(SoundChannel::SOUND_COMPLETE,
                            runtime::makeListener([](Event&) { throw runtime::RangeError("handler broke"); }));
    // Both sounds end in the same frame, after 2205 samples or 3 frames. The exception from the
    // first handler must not keep the second channel's event from being delivered.
    second->addEventListener(SoundChannel::SOUND_COMPLETE, runtime::makeListener([&](Event&) { secondHeard = true; }));
    frames(5);
    runtime::UncaughtErrors::dispatcher().removeEventListener(NativeApp::UNCAUGHT_ERROR, uncaught);
    EXPECT_EQ(reported, "RangeError: handler broke");
    EXPECT_TRUE(secondHeard);
}

TEST_F(PlaybackTest, ChannelsCompleteEvenWhenTheirOwnerLetGo) {
    int heard = 0;
    {
        // The block drops the only pointer the test holds while the sound is still playing;
        // something else has to keep the channel and its listener alive until completion.
        auto ch = silence(20)->play();
        ch->addEventListener(SoundChannel::SOUND_COMPLETE, runtime::makeListener([&](Event&) { ++heard; }));
    }
    // 20 ms is 882 samples, which end within the second frame.
    frames(3);
    EXPECT_EQ(heard, 1);
    // A finished sound must also give its voice back, or the mixer would run out of them.
    EXPECT_EQ(AudioOutput::get().mixer().activeVoices(), 0);
}
