#pragma once
// Carries a sound inside a framework Value: what a sound load or a module's
// sound member hands on.

#include <memory>

#include "qob/Object.h"
#include "qob/Value.h"
#include "runtime/audio/Sound.h"

namespace qob {

class SoundValue : public Object {
public:
    explicit SoundValue(runtime::SoundPtr sound) : Sound(std::move(sound)) {}
    runtime::SoundPtr Sound;

    std::string typeName() const override { return "Sound"; }
    static Value of(runtime::SoundPtr sound) { return Value(std::make_shared<SoundValue>(std::move(sound))); }
};

}  // namespace qob
