// Feeds arbitrary bytes to the MP3 sound maker: it must give a sound or a
// runtime::Error, never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "runtime/Error.h"
#include "runtime/audio/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto sound = runtime::Sound::fromMP3(data, size);
        if (sound->frames() * 2 != sound->samples().size()) __builtin_trap();
    } catch (const runtime::Error&) {
    }
    return 0;
}
