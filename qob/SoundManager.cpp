/*
 * Keeps one volume-and-pan setting, handing the mixer the whole of it on every change, and starts
 * library sounds with their own volume and pan.
 */
#include "qob/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "qob/Log.h"
#include "qob/res/ResManager.h"
#include "qob/res/SoundValue.h"

namespace qob {

std::optional<runtime::SoundTransform> SoundManager::GlobalSound;

// A repeated call discards the current volume and returns to full.
void SoundManager::init() {
    GlobalSound = runtime::SoundTransform{1.0, 0.0};
    runtime::GlobalSound::install(*GlobalSound);
}

void SoundManager::setGlobalVolume(double volume) {
    if (!GlobalSound) {
        Log::error("SoundManager.setGlobalVolume called before SoundManager.init");
        return;
    }
    // NaN would pass through std::clamp, whose comparisons with it are all false.
    if (std::isnan(volume)) return;
    GlobalSound->volume = std::clamp(volume, 0.0, 1.0);
    runtime::GlobalSound::install(*GlobalSound);
}

std::shared_ptr<runtime::SoundChannel> SoundManager::playSound(const std::string& libname,
                                                               const std::optional<std::string>& soundName,
                                                               double volume, double pan) {
    auto sound = ResManager::getResource(libname, soundName).as<SoundValue>();
    if (!sound || !sound->Sound) return nullptr;
    // Unlike the global volume, this one is passed on unclamped, so 1.5 stays 1.5.
    if (volume != 1 || pan != 0) return sound->Sound->play(volume, pan);
    return sound->Sound->play();
}

}  // namespace qob
