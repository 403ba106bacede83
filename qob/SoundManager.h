#pragma once
// The global sound volume: the volume-and-pan setting installed as the
// runtime's global mixer setting, which applies to every sound playing and
// to come.

#include <optional>

#include "runtime/audio/GlobalSound.h"

namespace qob {

class SoundManager {
public:
    SoundManager() = delete;

    // None until init().
    static std::optional<runtime::SoundTransform> GlobalSound;

    // Installs a fresh setting: volume 1, pan 0.
    static void init();
    // 0 silent .. 1 full (clamped; NaN is ignored), installed again at once.
    // Before init() there is no setting: the call is logged as an error and
    // changes nothing.
    static void setGlobalVolume(double volume);
};

}  // namespace qob
