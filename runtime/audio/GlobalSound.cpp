/*
 * Keeps the global volume, pan and ambient flag in atomics, so mix() can read the gains on the
 * audio thread while another thread sets them.
 */
#include "runtime/audio/GlobalSound.h"

namespace runtime {

std::atomic<double> GlobalSound::volume_{1.0};
std::atomic<double> GlobalSound::pan_{0.0};
std::atomic<bool> GlobalSound::ambient_{false};

void GlobalSound::install(const SoundTransform& transform) {
    volume_.store(transform.volume);
    pan_.store(transform.pan);
}

SoundTransform GlobalSound::current() { return {volume_.load(), pan_.load()}; }

void GlobalSound::setAmbientMode(bool ambient) { ambient_.store(ambient); }
bool GlobalSound::ambientMode() { return ambient_.load(); }

}  // namespace runtime
