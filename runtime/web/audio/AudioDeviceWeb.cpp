// Sound in the browser: a Web Audio context at the mixer's rate whose
// script processor pulls the mixed samples from the mixer. Browsers start
// audio only in answer to the user, so the context resumes on the first
// touch, click or key; until then playback follows the frames silently.
#include <emscripten.h>

#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/Mixer.h"

namespace runtime {
namespace {

constexpr int kBlockFrames = 1024;

// 0 when Web Audio is missing or refused; the reason is in the log then.
EM_JS(int, gulpoOpenWebAudio, (int rate, int blockFrames, float* scratch), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate : rate, latencyHint : "interactive"});
    } catch (e) {
        try {
            context = new Context();
        } catch (e2) {
            return 0;
        }
    }
    var node = context.createScriptProcessor(blockFrames, 0, 2);
    node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var frames = out.length;
        var left = out.getChannelData(0), right = out.getChannelData(1);
        for (var at = 0; at < frames; at += blockFrames) {
            var n = Math.min(blockFrames, frames - at);
            _gulpoMixAudio(n);
            var mixed = HEAPF32.subarray(scratch >> 2, (scratch >> 2) + 2 * n);
            for (var i = 0; i < n; ++i) {
                left[at + i] = mixed[2 * i];
                right[at + i] = mixed[2 * i + 1];
            }
        }
    };
    node.connect(context.destination);
    var resume = function() {
        if (context.state != "running") context.resume();
    };
    [ "pointerdown", "touchend", "mousedown", "keydown" ].forEach(
        function(type) { window.addEventListener(type, resume, {capture : true, passive : true}); });
    Module.gulpoAudio = {context : context, node : node};
    return context.sampleRate == rate ? 1 : 2;
});

EM_JS(int, gulpoWebAudioRunning, (),
      { return Module.gulpoAudio && Module.gulpoAudio.context.state == "running" ? 1 : 0; });

float* scratch() {
    static float samples[2 * kBlockFrames];
    return samples;
}

}  // namespace

AudioOutput::~AudioOutput() = default;

bool AudioOutput::openDevice() {
    const int opened = gulpoOpenWebAudio(Mixer::RATE, kBlockFrames, scratch());
    if (opened == 0) {
        deviceNote_ = "this browser has no Web Audio";
        return false;
    }
    device_ = 1;
    deviceNote_ = opened == 1 ? "Web Audio" : "Web Audio (resampled by the browser)";
    return true;
}

bool AudioOutput::deviceRunning() const { return gulpoWebAudioRunning() != 0; }

}  // namespace runtime

// Called by the script processor for each block it plays.
extern "C" EMSCRIPTEN_KEEPALIVE void gulpoMixAudio(int frames) {
    runtime::AudioOutput::get().mixer().mix(runtime::scratch(), frames);
}
