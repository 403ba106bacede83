#pragma once
// Loads an MP3 file and decodes it into a Sound on the worker.

#include <memory>

#include "runtime/audio/Sound.h"
#include "runtime/loaders/FileLoader.h"

namespace runtime {

class SoundLoader : public FileLoader {
public:
    static std::shared_ptr<SoundLoader> create() { return std::shared_ptr<SoundLoader>(new SoundLoader); }
    // After COMPLETE.
    const SoundPtr& sound() const { return sound_; }

protected:
    std::shared_ptr<void> decode(std::vector<uint8_t> bytes) const override { return Sound::fromMP3(bytes); }
    void accept(std::shared_ptr<void> value) override { sound_ = std::static_pointer_cast<Sound>(value); }

private:
    SoundLoader() = default;
    SoundPtr sound_;
};

}  // namespace runtime
