#pragma once
// The global sound volume: the volume-and-pan setting installed as the
// runtime's global mixer setting, which applies to every sound playing and
// to come.

#include <memory>
#include <optional>
#include <string>

#include "runtime/audio/GlobalSound.h"
#include "runtime/audio/SoundChannel.h"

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

    // Plays a sound of a resource library once: `libname` names the library
    // and `soundName` the sound, or without it `libname` is the full ID
    // "library.sound". None when the resource is not a sound (also while
    // the library is still on its way: asking starts loading it).
    static std::shared_ptr<runtime::SoundChannel> playSound(const std::string& libname,
                                                            const std::optional<std::string>& soundName = std::nullopt,
                                                            double volume = 1, double pan = 0);
};

}  // namespace qob
