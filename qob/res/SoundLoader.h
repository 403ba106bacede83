#pragma once
// A sound load (MP3): hands on the sound in a SoundValue.

#include "qob/res/GenericLoader.h"
#include "runtime/loaders/SoundLoader.h"

namespace qob {

class SoundLoader : public GenericLoader {
public:
    SoundLoader(std::string base, std::string source, std::string resID);

protected:
    std::shared_ptr<runtime::FileLoader> makeLoader() override;
    Value resource() const override;

private:
    std::shared_ptr<runtime::SoundLoader> soundLoader_;
};

}  // namespace qob
