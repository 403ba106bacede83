/*
 * Turns sounds into mixer voices and tells their channels when playback ends. play() starts the
 * output if needed, hands the samples to the mixer and records a channel; a frame-start hook then
 * collects finished voices and dispatches their events. The same hook pulls samples through the
 * mixer itself when no running device does. followFrames() has no effect once start() has run.
 */
#include "runtime/audio/AudioOutput.h"

#include <algorithm>
#include <cmath>

#include "runtime/DebugOutput.h"
#include "runtime/NativeApp.h"
#include "runtime/audio/GlobalSound.h"
#include "runtime/audio/Sound.h"
#include "runtime/audio/SoundChannel.h"
#include "runtime/system/UncaughtErrors.h"

namespace runtime {

AudioOutput& AudioOutput::get() {
    static AudioOutput output;
    return output;
}

AudioOutput::AudioOutput() { playing_.reserve(Mixer::MAX_VOICES); }

void AudioOutput::followFrames() {
    if (!started_) followsFrames_ = true;
}

void AudioOutput::start() {
    if (started_) return;
    started_ = true;
    if (NativeApp::get().options().virtualTime) followsFrames_ = true;
    if (!followsFrames_ && !openDevice()) {
        DebugOutput::write("No audio device (" + deviceNote_ + "): sounds play silently, following the frames");
        followsFrames_ = true;
    }
    NativeApp::get().addFrameStartHook([this] { onFrameStart(); });
}

std::string AudioOutput::description() const {
    const std::string format = std::to_string(Mixer::RATE) + " Hz stereo float";
    if (!started_) return "not started, " + format;
    if (device_) return deviceNote_ + ", " + format;
    if (!deviceNote_.empty()) return "no device (" + deviceNote_ + "), following the frames, " + format;
    return "following the frames, " + format;
}

std::shared_ptr<SoundChannel> AudioOutput::play(std::shared_ptr<Sound> sound, double volume, double pan) {
    start();
    // Waits here if the sound's background conversion is still running, because samples() reads
    // its future.
    const std::vector<float>& samples = sound->samples();
    auto voice = mixer_.start(samples.data(), sound->frames(), volume, pan);
    if (!voice) {
        DebugOutput::write("Sound not played: all " + std::to_string(Mixer::MAX_VOICES) + " voices are busy");
        return nullptr;
    }
    auto channel = std::make_shared<SoundChannel>(std::move(sound), *voice, volume, pan);
    // The mixer holds only a raw pointer to the samples, so the sound goes to the channel and this
    // entry holds the channel until it completes or is forgotten.
    playing_.push_back(channel);
    return channel;
}

void AudioOutput::forget(SoundChannel* channel) {
    // Stopping comes first, so the mixer is done with the samples before erasing the entry can
    // release the channel.
    mixer_.stop(channel->voice_);
    auto it = std::find_if(playing_.begin(), playing_.end(), [&](const auto& c) { return c.get() == channel; });
    if (it != playing_.end()) playing_.erase(it);
}

void AudioOutput::advance(uint64_t frames) {
    while (frames > 0) {
        // Bounded by the scratch buffer: 2500 frames are mixed as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min<uint64_t>(frames, SCRATCH_FRAMES));
        mixer_.mix(scratch_.data(), n);
        frames -= static_cast<uint64_t>(n);
    }
}

void AudioOutput::onFrameStart() {
    // A device that is open but not yet playing (a browser's, before the
    // first touch) is followed by the frames too, so completions still come.
    if (followsFrames_ || !deviceRunning()) {
        // Whole samples per frame, carrying the fraction (60 fps: 735 each).
        sampleRemainder_ += Mixer::RATE / NativeApp::get().frameRate();
        // At 24 fps each frame is worth 1837.5 samples, so 1837 and 1838 are mixed in turn.
        const double whole = std::floor(sampleRemainder_);
        sampleRemainder_ -= whole;
        advance(static_cast<uint64_t>(whole));
    }
    deliverCompletions();
}

void AudioOutput::deliverCompletions() {
    const int count = mixer_.takeFinished(finished_.data(), static_cast<int>(finished_.size()));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        auto it =
            std::find_if(playing_.begin(), playing_.end(), [&](const auto& c) { return c->voice_ == finished_[i]; });
        if (it == playing_.end()) continue;  // stopped in the meantime
        // Channels leave playing_ before any listener runs, since a listener may play or stop
        // sounds and so change the vector during the search.
        completing_[n++] = std::move(*it);
        playing_.erase(it);
    }
    for (int i = 0; i < n; ++i) {
        SoundChannel& channel = *completing_[i];
        channel.markComplete();
        Event complete(SoundChannel::SOUND_COMPLETE);
        UncaughtErrors::guard([&] { channel.dispatchEvent(complete); });
        completing_[i].reset();
    }
}

}  // namespace runtime
