// The desktop's audio device: SDL2's, fed by the mixer on SDL's audio thread.
#include <SDL.h>

#include "runtime/audio/AudioOutput.h"
#include "runtime/audio/GlobalSound.h"

namespace runtime {

AudioOutput::~AudioOutput() {
    // The callback must not run into a mixer that is going away.
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioOutput::openDevice() {
    if (GlobalSound::ambientMode()) SDL_SetHint(SDL_HINT_AUDIO_CATEGORY, "ambient");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        deviceNote_ = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        deviceNote_ = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    deviceNote_ = std::string("SDL audio driver ") + (driver ? driver : "?");
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::callback(void* self, uint8_t* stream, int length) {
    auto* out = static_cast<AudioOutput*>(self);
    out->mixer_.mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

// SDL plays from the moment the device opens.
bool AudioOutput::deviceRunning() const { return true; }

}  // namespace runtime
