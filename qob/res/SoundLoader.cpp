/*
 * Supplies GenericLoader with a runtime sound loader and keeps a typed pointer to it, which
 * resource() reads, so makeLoader() has to run first.
 */
#include "qob/res/SoundLoader.h"

#include "qob/res/ResLoader.h"
#include "qob/res/SoundValue.h"

namespace qob {

SoundLoader::SoundLoader(std::string base, std::string source, std::string resID)
    : GenericLoader(std::move(base), std::move(source), std::move(resID), ResLoader::SOUND) {}

std::shared_ptr<runtime::FileLoader> SoundLoader::makeLoader() {
    soundLoader_ = runtime::SoundLoader::create();
    return soundLoader_;
}

Value SoundLoader::resource() const { return SoundValue::of(soundLoader_->sound()); }

}  // namespace qob
