#include "qob/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "qob/Console.h"

namespace qob {

std::optional<runtime::SoundTransform> SoundManager::GlobalSound;

void SoundManager::init() {
    GlobalSound = runtime::SoundTransform{1.0, 0.0};
    runtime::GlobalSound::install(*GlobalSound);
}

void SoundManager::setGlobalVolume(double volume) {
    if (!GlobalSound) {
        Console::error("SoundManager.setGlobalVolume called before SoundManager.init");
        return;
    }
    if (std::isnan(volume)) return;
    GlobalSound->volume = std::clamp(volume, 0.0, 1.0);
    runtime::GlobalSound::install(*GlobalSound);
}

}  // namespace qob
